// libFuzzer target: a settings store of arbitrary bytes loads what it can or nothing; loading
// never raises, crashes or reads out of bounds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/settings.h"
#include "platform/system/registry.h"

namespace {

// Takes whatever is loaded, as the windows' controls would.
class TSink : public vermaline::TSettingsWindow {
public:
    std::string Text(vermaline::TSetting) override { return text_; }
    void SetText(vermaline::TSetting, const std::string& text) override { text_ = text; }
    bool Checked(vermaline::TSetting) override { return checked_; }
    void SetChecked(vermaline::TSetting, bool checked) override { checked_ = checked; }
    int32_t Index(vermaline::TSetting) override { return index_; }
    void SetIndex(vermaline::TSetting, int32_t index) override { index_ = index; }
    void SetJpegRatePosition(int32_t position) override { index_ = position; }

private:
    std::string text_;
    bool checked_ = false;
    int32_t index_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = "/tmp/vermaline-settings-fuzz-" + std::to_string(::getpid()) + ".reg";
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    vermaline::TRegistry registry(file);
    TSink sink;
    vermaline::LoadSettings(registry, sink);
    std::remove(file.c_str());
    return 0;
}
