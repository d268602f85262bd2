#pragma once
// A GIF image: the logical screen with its global colour table, and its frames.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/image/graphic.h"
#include "gif/gif_header.h"
#include "gif/gif_settings.h"
#include "gif/gif_sub_image.h"
#include "gif/gif_types.h"
#include "reduce/reduce_colors.h"
// Animation and whole-image operations.
#include "platform/system/clipboard.h"
#include "gif/gif_optimize_options.h"
#include "gif/gif_painter.h"

namespace vermaline {

class TPicture;

class TGIFImage : public TGraphic {
public:
    TGIFImage();
    ~TGIFImage() override;

    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TGIFImage>(); }
    const char* ClassName() const override { return "TGIFImage"; }
    // Draws the first frame into rect, over what the canvas shows where it is transparent.
    void Draw(TCanvas& canvas, const TRect& rect) override;
    bool Equals(const TGraphic& other) const override { return &other == this; }
    bool Empty() const override { return frames_.Count() == 0; }
    int Width() const override { return header_.Width(); }
    int Height() const override { return header_.Height(); }
    // Grows or shrinks the logical screen; it may not cut off a frame.
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    HPALETTE Palette() const override { return cachedPalette_; }
    void SetPalette(HPALETTE palette) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    // Removes every frame and the global table; keeps the background index and aspect ratio.
    void Clear();
    void NewImage() { Clear(); }

    // Another GIF image is copied frame by frame (this image keeps its own progress and warning
    // handlers); any other graphic, a picture's graphic or a frame becomes the only frame.
    void Assign(const TGraphic& source) override;
    void Assign(const TPicture& source);
    void Assign(const TGIFSubImage& source);
    // Appends a frame made from the graphic; returns its index.
    int Add(const TGraphic& source);
    // Appends the frame as it is (it must belong to this image); returns its index.
    int Add(std::unique_ptr<TGIFSubImage> frame);
    // A bitmap receives GetBitmap; other graphics raise the conversion error.
    void AssignTo(TGraphic& destination);

    // The first frame on a bitmap of the logical screen's size, cached; null without frames.
    TBitmap* GetBitmap();
    // The cached bitmap, or a new one of the screen's size and palette with nothing drawn.
    TBitmap* NewBitmap();
    void FreeBitmap();
    // The palette frames render with; raises "No global or local color table defined" when
    // neither the image nor its first frame has a colour table.
    HPALETTE GetPalette();

    TGIFHeader& Header() { return header_; }
    const TGIFHeader& Header() const { return header_; }
    TGIFImageList& Images() { return frames_; }
    const TGIFImageList& Images() const { return frames_; }
    TGIFGlobalColorMap& GlobalColorMap() { return header_.ColorMap(); }

    TGIFVersion GetVersion() const;
    int GetColorResolution() const;
    int GetBitsPerPixel() const;
    bool GetIsTransparent() const;
    bool GetDoDither() const;

    uint8_t GetBackgroundColorIndex() const { return header_.BackgroundColorIndex(); }
    void SetBackgroundColorIndex(uint8_t index) { header_.SetBackgroundColorIndex(index); }
    TColor GetBackgroundColor() const { return header_.GetBackgroundColor(); }
    void SetBackgroundColor(TColor color) { header_.SetBackgroundColor(color); }
    uint8_t GetAspectRatio() const { return header_.AspectRatio(); }
    void SetAspectRatio(uint8_t value) { header_.SetAspectRatio(value); }

    int ReductionBits() const { return reductionBits_; }
    void SetReductionBits(int bits);
    int AnimationSpeed() const { return animationSpeed_; }
    void SetAnimationSpeed(int percent);

    void Warning(const TGIFPersistent& sender, TGIFSeverity severity, const std::string& message) const;

    TGIFDrawOptions DrawOptions = GIFImageDefaultDrawOptions;
    TColorReduction ColorReduction = GIFImageDefaultColorReduction;
    TDitherMode DitherMode = GIFImageDefaultDitherMode;
    TGIFCompression Compression = GIFImageDefaultCompression;
    TColor PaintBackgroundColor = clNone;
    TGIFWarning WarningHandler;

private:
    void AssignImage(const TGIFImage& source);
    // Clears the image and makes one frame by the given assignment.
    void AssignSingleFrame(const std::function<void(TGIFSubImage&)>& assign);

    TGIFImageList frames_;
    TGIFHeader header_;
    HPALETTE cachedPalette_;
    std::unique_ptr<TBitmap> bitmap_;
    bool paletteLookupBusy_ = false;
    bool drawBusy_ = false;
    int reductionBits_ = GIFImageDefaultColorReductionBits;
    int animationSpeed_ = GIFImageDefaultAnimationSpeed;

    // ---- Animation (gif_image_paint.cpp), whole-image operations (gif_optimize.cpp) and the
    // clipboard (gif_image_clipboard.cpp) ----
public:
    // Draw's path for an animated image: a painter paints into the image's bitmap (or straight
    // onto the canvas with goDirectDraw) and the first frame is drawn once it is painted.
    void DrawAnimated(TCanvas& canvas, const TRect& rect);
    // A painter started on the canvas, or null (no frames, empty rectangle, or painted
    // synchronously and already done).
    TGIFPainter* Paint(TCanvas& canvas, const TRect& rect, TGIFDrawOptions options);
    // Creates a painter; a worker is returned not yet started, a synchronous one runs at once.
    TGIFPainter* InternalPaint(TGIFPainter** reference, TCanvas& canvas, TGIFDrawOptions options, const TRect& rect);
    void PaintStart();
    void PaintPause();
    void PaintResume();
    void PaintRestart();
    // Stops and removes every painter, then releases the cached bitmap.
    void PaintStop();
    // Stops the painter Draw started, then releases the cached bitmap.
    void StopDraw();
    TGIFPainterList& Painters() { return *painters_; }
    // Stores new draw options; when they change, the active painter stops and caches go (Pack).
    void SetDrawOptions(TGIFDrawOptions options);

    void Optimize(TGIFOptimizeOptions options, TColorReduction reduction, TDitherMode dither, int reductionBits);
    void OptimizeColorMap();
    void Pack();
    // The graphic's persistent data: the GIF file, optimised first when GIFImageOptimizeOnStream.
    void WriteData(TStream& stream);

    // "GIF Image" data is a complete GIF file; bitmap data is imported. Empty data: the
    // clipboard's own data of that format.
    void LoadFromClipboardFormat(unsigned format, const std::vector<uint8_t>& data) override;
    // The image as "GIF Image" (the GIF file) or as a bitmap (the BMP file of GetBitmap).
    std::vector<uint8_t> SaveToClipboardFormat(unsigned format) override;
    // Puts the image on the clipboard in both formats; nothing for an image without frames.
    void SaveToClipboard(TClipboard& clipboard);

    TGIFPainter* ActivePainter = nullptr;
    TGIFPainterEvent StartPaintHandler;
    TGIFPainterEvent PaintHandler;
    TGIFPainterEvent AfterPaintHandler;
    TGIFPainterEvent LoopHandler;
    TGIFPainterEvent EndPaintHandler;

private:
    // Stops the painters that paint into the bitmap (before it goes).
    void StopPaintersOn(const TBitmap* bitmap);
    // Last: destroying the image stops and joins its painters before anything they use goes.
    std::unique_ptr<TGIFPainterList> painters_ = std::make_unique<TGIFPainterList>();
};

} // namespace vermaline
