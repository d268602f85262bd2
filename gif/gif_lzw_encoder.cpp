#include "gif/gif_lzw_encoder.h"

namespace vermaline {

void TLZWEncoder::PutCode(int code) {
    PutBits(code);
    if (nextCode_ > codeCeiling_ || JustCleared) {
        if (JustCleared) {
            CodeBits = StartCodeBits;
            JustCleared = false;
        } else {
            ++CodeBits;
        }
        // At 12 bits the ceiling is never passed: the table is cleared at code 4095 instead.
        codeCeiling_ = CodeBits == 12 ? 4096 : (1 << CodeBits) - 1;
    }
}

void TLZWEncoder::EmitClear() {
    JustCleared = true;
    PutCode(ClearCode);
    if (direct_)
        childTable_.EmptyAll();
    else
        hashTable_.EmptyAll();
    nextCode_ = ClearCode + 2;
}

// The pixels are walked run by run in a loop of their own: most only lengthen the current
// string, one search of the table each.
template <class TTable>
void TLZWEncoder::EncodeWith(TTable& table) {
    codeCeiling_ = (1 << CodeBits) - 1;
    EmitClear();
    std::span<const uint8_t> run = TakeRun();
    int current = CheckedPixel(run[0]);
    run = run.subspan(1);
    do {
        for (const uint8_t pixel : run) {
            const int c = CheckedPixel(pixel);
            const int code = table.FindCode(current, c);
            if (code >= 0) {
                current = code;
                continue;
            }
            PutCode(current);
            if (nextCode_ >= 4095) {
                EmitClear();
            } else {
                table.StoreCode(current, c, nextCode_);
                ++nextCode_;
            }
            current = c;
        }
        run = TakeRun();
    } while (!run.empty());
    PutCode(current);
}

void TLZWEncoder::EncodePixels() {
    direct_ = ColorCount <= TChildTable::kMaxColors;
    if (direct_) {
        childTable_.Start(ColorCount);
        EncodeWith(childTable_);
    } else {
        EncodeWith(hashTable_);
    }
}

} // namespace vermaline
