#pragma once
// The settings as the main window and the option dialogs hold them, in the user's registry store.
namespace vermaline::gui {

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;

// Loads the stored values into the controls; never fails (see LoadSettings).
void LoadFormSettings(TForm1& form1, TForm2& form2, TForm3& form3, TForm4& form4, TForm5& form5);
// Stores the controls' values; raises what SaveSettings raises.
void SaveFormSettings(TForm1& form1, TForm2& form2, TForm3& form3, TForm4& form4, TForm5& form5);

} // namespace vermaline::gui
