// Saving the settings value by value: an interruption leaves a whole store behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/settings.h"
#include "base/exceptions.h"
#include "platform/system/registry.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

// Controls as plain values: every setting holds a text, a check and an index.
class TFakeWindow : public TSettingsWindow {
public:
    std::string Text(TSetting s) override { return texts[s]; }
    void SetText(TSetting s, const std::string& text) override { texts[s] = text; }
    bool Checked(TSetting s) override { return checks[s]; }
    void SetChecked(TSetting s, bool checked) override { checks[s] = checked; }
    int32_t Index(TSetting s) override { return indexes[s]; }
    void SetIndex(TSetting s, int32_t index) override { indexes[s] = index; }
    // Stored as the decimal text of the position, so it loads and compares like any text setting.
    void SetJpegRatePosition(int32_t position) override { texts[TSetting::stJpegRate] = std::to_string(position); }

    // Reads use operator[], so a setting never written reads as "", false or 0 and is added to the
    // map.
    std::map<TSetting, std::string> texts;
    std::map<TSetting, bool> checks;
    std::map<TSetting, int32_t> indexes;
};

// A store whose renames fail from the given one on, as a crash or a full disk would stop them.
class TInterruptedRegistry : public TRegistry {
public:
    TInterruptedRegistry(std::string file, int renames) : TRegistry(std::move(file)), renames_(renames) {}

protected:
    // Post-decrement: with renames_ = 2, the first two renames go through (2→1, 1→0) and the third
    // throws. With 0, the very first rename throws.
    void ReplaceFile(const std::string& temporary, const std::string& target) override {
        if (renames_-- <= 0) throw ERegistryException("interrompu");
        TRegistry::ReplaceFile(temporary, target);
    }

private:
    int renames_;
};

// Every setting gets the same text, check and index, whatever its kind; the loader has to pick the
// one that kind uses.
TFakeWindow Window(const std::string& text, bool checked, int32_t index) {
    TFakeWindow window;
    for (const TSettingValue& value : kSettingValues) {
        window.texts[value.Setting] = text;
        window.checks[value.Setting] = checked;
        window.indexes[value.Setting] = index;
    }
    return window;
}

// Each round saves "before", then saves "after" through a store that fails after `written`
// renames. Because written stops below the count of values, every second save is interrupted and
// throws.
TEST(SettingsSave, AnInterruptedSaveKeepsAWholeStoreWithTheValuesWrittenBeforeIt) {
    const std::string file = test::TempDir() + "/registry.reg";
    TFakeWindow before = Window("11", false, 1);
    TFakeWindow after = Window("22", true, 2);
    // The key exists already, so the first write is the first rename.
    for (int written = 0; written < static_cast<int>(kSettingValues.size()); ++written) {
        // Each round starts from an empty store, so no earlier round's values remain.
        std::filesystem::remove(file);
        TRegistry previous(file);
        SaveSettings(previous, before);
        TInterruptedRegistry interrupted(file, written);
        EXPECT_THROW(SaveSettings(interrupted, after), ERegistryException);

        // Blank defaults, so any control the loader does not set stays at "", false or 0.
        TFakeWindow loaded = Window("", false, 0);
        TRegistry registry(file);
        LoadSettings(registry, loaded);
        for (size_t i = 0; i < kSettingValues.size(); ++i) {
            const TSettingValue& value = kSettingValues[i];
            // The first `written` values, in kSettingValues order, were renamed in before the
            // failure; the rest keep the first save.
            const TFakeWindow& expected = static_cast<int>(i) < written ? after : before;
            // Only the control that matches the value's kind is loaded; the other two must stay
            // blank.
            EXPECT_EQ(loaded.texts[value.Setting], value.Kind == TSettingKind::skText ? expected.texts.at(value.Setting) : "")
                << value.Name << " after " << written << " writes";
            EXPECT_EQ(loaded.checks[value.Setting], value.Kind == TSettingKind::skBoolean && expected.checks.at(value.Setting))
                << value.Name << " after " << written << " writes";
            EXPECT_EQ(loaded.indexes[value.Setting], value.Kind == TSettingKind::skInteger ? expected.indexes.at(value.Setting) : 0)
                << value.Name << " after " << written << " writes";
        }
    }
}

} // namespace
} // namespace vermaline
