#pragma once
// The files the picture container can load, as a file-list mask: every extension an image
// class is registered for ("*.bmp;*.dib;…"), in registration order.
#include <QString>

namespace vermaline::gui {

QString RegisteredImagesMask();

} // namespace vermaline::gui
