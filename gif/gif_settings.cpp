/*
 * Defines the process-wide GIF settings declared in the header as plain mutable globals with their
 * starting values.
 */
#include "gif/gif_settings.h"

namespace vermaline {

int GIFDelayExp = 12;
int GIFDefaultDelay = 10;
int GIFMinimumDelay = 3;
int GIFMaximumDelay = 1000;
const std::array<const char*, 2> GIFVersions = {"87a", "89a"};

TGIFDrawOptions GIFImageDefaultDrawOptions = {TGIFDrawOption::goAsync, TGIFDrawOption::goTransparent,
                                              TGIFDrawOption::goAnimate, TGIFDrawOption::goLoop,
                                              TGIFDrawOption::goDither, TGIFDrawOption::goAutoDither};
TColorReduction GIFImageDefaultColorReduction = TColorReduction::rmNetscape;
int GIFImageDefaultColorReductionBits = 8;
TDitherMode GIFImageDefaultDitherMode = TDitherMode::dmNearest;
TGIFCompression GIFImageDefaultCompression = TGIFCompression::gcLZW;
int GIFImageDefaultAnimationSpeed = 100;

bool PaletteDevice = false;
// DoAutoDither is copied from PaletteDevice during static initialisation; changing PaletteDevice
// later does not change it.
bool DoAutoDither = PaletteDevice;

bool GIFImageRenderOnLoad = false;
bool GIFImageOptimizeOnStream = false;

} // namespace vermaline
