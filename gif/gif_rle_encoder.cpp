/*
 * Sends each run of equal pixels with whichever is cheapest: repeated plain pixel codes, the
 * longest run code already in the decoder's table, or a clear followed by a new ladder of run
 * codes. PutPlain counts codes the way the decoder does, so code widths grow at the same points
 * and a clear is forced before the table fills.
 */
#include "gif/gif_rle_encoder.h"

#include <cmath>

namespace vermaline {

// Example: count 10, k 3 gives per = 6; one full ladder costs 3 codes, and the remainder 4 needs n
// = 3 because 3·4/2 = 6 ≥ 4, for 6 codes in all.
int64_t TriangleCost(int64_t count, int64_t k) {
    const int64_t per = k * (k + 1) / 2;
    int64_t cost = 0;
    if (per > 0) {
        cost = (count / per) * k;
        count %= per;
    }
    if (count > 0) {
        // The square root only gives a starting guess; the two loops correct it to the exact
        // smallest n.
        int64_t n = static_cast<int64_t>(std::sqrt(2.0 * static_cast<double>(count)));
        while (n > 0 && n * (n - 1) >= 2 * count) --n;
        while (n * (n + 1) < 2 * count) ++n;
        cost += n;
    }
    return cost;
}

void TRLEEncoder::EmitClear() {
    bumpAt_ = bumpStart_;
    clearAt_ = clearStart_;
    codesOut_ = 0;
    tableRunMax_ = 0;
    TGIFEncoder::EmitClear();  // at the width reached so far
    CodeBits = StartCodeBits;
}

void TRLEEncoder::PutPlain(int code) {
    JustCleared = false;
    PutBits(code);
    ++codesOut_;
    // Widths follow the decoder: after bumpAt_ codes the code size grows, and the next growth
    // comes 2^(CodeBits−1) codes later.
    if (codesOut_ >= bumpAt_) {
        ++CodeBits;
        bumpAt_ += 1 << (CodeBits - 1);
    }
    if (codesOut_ >= clearAt_) EmitClear();
}

void TRLEEncoder::RestoreClearLimit() {
    clearAt_ = clearStart_;
    if (codesOut_ >= clearAt_) EmitClear();
}

void TRLEEncoder::FlushAfterClear(int64_t count) {
    // The limit is raised to the full budget so the ladder is not broken by an early clear.
    RaiseClearLimit();
    tablePixel_ = runPixel_;
    int64_t n = 1;
    while (count > 0) {
        // Example, count 7: p, then run 2 and run 3 (6 pixels so far); the next step of 4 does not
        // fit, and the 1 pixel left is sent as a plain p.
        if (n == 1) {
            tableRunMax_ = 1;
            PutPlain(runPixel_);
            count -= 1;
        } else if (n <= count) {
            tableRunMax_ = n;
            PutPlain(RunBase + static_cast<int>(n) - 2);
            count -= n;
        } else if (count == 1) {
            tableRunMax_ += 1;
            PutPlain(runPixel_);
            break;
        } else {
            tableRunMax_ += 1;
            PutPlain(RunBase + static_cast<int>(count) - 2);
            break;
        }
        n = codesOut_ == 0 ? 1 : n + 1;  // a clear inside PutPlain starts the runs again
    }
    RestoreClearLimit();
}

void TRLEEncoder::FlushByRepeat(int64_t count) {
    // A run of 10 with a large budget costs 1 + 4 codes after a clear, against 10 plain codes, so
    // the clear wins.
    if (TriangleCost(count, codeBudget_) + 1 < count) {
        EmitClear();
        FlushAfterClear(count);
        return;
    }
    for (int64_t i = 0; i < count; ++i) PutPlain(runPixel_);
}

void TRLEEncoder::FlushByTable(int64_t count) {
    int64_t reps = count / tableRunMax_;
    int64_t left = count % tableRunMax_;
    int64_t extra = left > 0 ? 1 : 0;
    // When the repeats would pass the budget, a clear intervenes, and the pixels left after that
    // are costed as a new ladder.
    if (codesOut_ + reps + extra > codeBudget_) {
        reps = codeBudget_ - codesOut_;
        left = count - reps * tableRunMax_;
        extra = 1 + TriangleCost(left, codeBudget_);
    }
    if (1 + TriangleCost(count, codeBudget_) < reps + extra) {
        EmitClear();
        FlushAfterClear(count);
        return;
    }
    RaiseClearLimit();
    const int runCode = RunBase + static_cast<int>(tableRunMax_) - 2;
    for (int64_t i = 0; i < reps; ++i) PutPlain(runCode);
    if (left > 0) {
        // If a repeat forced a clear, the table no longer holds run codes, so the remainder starts
        // a new ladder.
        if (JustCleared)
            FlushAfterClear(left);
        else if (left == 1)
            PutPlain(runPixel_);
        else
            PutPlain(RunBase + static_cast<int>(left) - 2);
    }
    RestoreClearLimit();
}

void TRLEEncoder::FlushRun(int64_t count) {
    if (count == 1)
        PutPlain(runPixel_);
    else if (JustCleared)
        FlushAfterClear(count);
    else if (tableRunMax_ >= 2 && tablePixel_ == runPixel_)
        FlushByTable(count);
    else
        FlushByRepeat(count);
}

void TRLEEncoder::EncodePixels() {
    codeBudget_ = 4095 - RunBase;
    bumpStart_ = ClearCode - 1;
    clearStart_ = MinCodeSize <= 3 ? 9 : ClearCode - 2;
    EmitClear();
    // −1 equals no pixel value, so the first pixel starts a run rather than flushing one.
    runPixel_ = -1;
    int64_t run = 0;
    do {
        const int c = TakePixel();
        if (run > 0 && c != runPixel_) {
            FlushRun(run);
            run = 0;
        }
        if (c == runPixel_) {
            ++run;
        } else {
            runPixel_ = c;
            run = 1;
        }
    } while (AdvancePixel());
    FlushRun(run);
}

} // namespace vermaline
