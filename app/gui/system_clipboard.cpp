/*
 * Maps the program's numbered clipboard formats onto MIME types of the Qt system clipboard, then
 * reads, replaces or extends the clipboard's contents. Every read and write goes through MimeType,
 * so a format is found only under the type it was stored with. AddData rebuilds the whole set each
 * time: it copies what the clipboard already held, then adds the new format. SetData clears first,
 * so its set holds only the new format.
 */
#include "app/gui/system_clipboard.h"

#include <memory>

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QString>

#include "gif/gif_module.h"

namespace vermaline::gui {

namespace {

// Copies the vector's bytes into a QByteArray of the same length; an empty vector gives an empty
// array.
QByteArray Bytes(const std::vector<uint8_t>& data) {
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

} // namespace

QString TSystemClipboard::MimeType(unsigned format) {
    if (format == CF_GIF && CF_GIF != 0) return "image/gif";
    if (format == CF_BITMAP) return "image/bmp";
    // Any other format is named after its name, lowered, with spaces as hyphens: a name "Foo Bar"
    // travels as "application/x-vermaline-foo-bar".
    return "application/x-vermaline-" + QString::fromStdString(ClipboardFormatName(format)).toLower().replace(' ', '-');
}

bool TSystemClipboard::HasFormat(unsigned format) const {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(MimeType(format));
}

std::vector<uint8_t> TSystemClipboard::GetData(unsigned format) const {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime) return {};
    const QByteArray bytes = mime->data(MimeType(format));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void TSystemClipboard::SetData(unsigned format, const std::vector<uint8_t>& data) {
    Clear();
    AddData(format, data);
}

bool TSystemClipboard::AddData(unsigned format, const std::vector<uint8_t>& data) {
    // The clipboard owns its data: a new set holds what it had and the new format.
    auto mime = std::make_unique<QMimeData>();
    if (const QMimeData* current = QGuiApplication::clipboard()->mimeData()) {
        for (const QString& type : current->formats()) mime->setData(type, current->data(type));
        if (current->hasImage()) mime->setImageData(current->imageData());
    }
    mime->setData(MimeType(format), Bytes(data));
    if (format == CF_BITMAP) {
        QImage picture;
        if (picture.loadFromData(Bytes(data), "BMP")) mime->setImageData(picture);
    }
    QGuiApplication::clipboard()->setMimeData(mime.release());
    // Reports success by reading the format back from the clipboard rather than assuming
    // setMimeData took it.
    return HasFormat(format);
}

void TSystemClipboard::Clear() { QGuiApplication::clipboard()->clear(); }

} // namespace vermaline::gui
