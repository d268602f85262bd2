#pragma once
// The run-length encoder: compresses runs of one pixel value with codes any GIF LZW decoder
// reads. It keeps no string table; right after a clear, the pixel p followed by the codes
// RunBase, RunBase + 1, … makes the decoder build entries holding runs of p of length 2, 3, …,
// and code RunBase + k − 2 then stands for a run of k pixels p.
#include <cstdint>

#include "gif/gif_encoder.h"

namespace vermaline {

// Codes needed to send a run of count pixels right after a clear, with at most k codes before
// the next clear: the run entries grow one pixel per code (1 + 2 + … + k per clear), and a
// remainder r costs the smallest n with n(n + 1)/2 ≥ r.
int64_t TriangleCost(int64_t count, int64_t k);

class TRLEEncoder : public TGIFEncoder {
protected:
    void EmitClear() override;
    void EncodePixels() override;

private:
    void PutPlain(int code);
    void RaiseClearLimit() { clearAt_ = codeBudget_; }
    void RestoreClearLimit();
    void FlushAfterClear(int64_t count);
    void FlushByRepeat(int64_t count);
    void FlushByTable(int64_t count);
    void FlushRun(int64_t count);

    int codeBudget_ = 0;   // codes between clears: 4095 − RunBase
    int bumpStart_ = 0;    // codes after a clear before the first widening
    int clearStart_ = 0;   // codes after a clear at which plain codes trigger a clear
    int runPixel_ = -1;
    int64_t tableRunMax_ = 0;  // longest run the decoder's table holds since the last clear
    int tablePixel_ = -1;      // and its pixel
    int codesOut_ = 0;
    int clearAt_ = 0;
    int bumpAt_ = 0;
};

} // namespace vermaline
