#pragma once
// The files the picture container can load: as a file-list mask, every extension an image class
// is registered for ("*.bmp;*.dib;…"), in registration order; and a file whose name has no
// extension when its first bytes are those of a format that the content decides.
#include <QString>

namespace vermaline::gui {

QString RegisteredImagesMask();
bool RecognisedByContent(const QString& path);

} // namespace vermaline::gui
