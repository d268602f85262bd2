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
    stringTable_.EmptyAll();
    nextCode_ = ClearCode + 2;
}

void TLZWEncoder::EncodePixels() {
    codeCeiling_ = (1 << CodeBits) - 1;
    EmitClear();
    int current = TakePixel();
    while (AdvancePixel()) {
        const int c = TakePixel();
        const uint32_t key = uint32_t(current) * 256 + uint32_t(c);
        const int code = stringTable_.FindCode(key);
        if (code >= 0) {
            current = code;
            continue;
        }
        PutCode(current);
        current = c;
        if (nextCode_ >= 4095) {
            EmitClear();
        } else {
            stringTable_.StoreCode(key, nextCode_);
            ++nextCode_;
        }
    }
    PutCode(current);
}

} // namespace vermaline
