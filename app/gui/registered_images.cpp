/*
 * Builds the file-list mask from TPicture's registered formats, and asks TPicture whether a file's
 * content is recognised.
 */
#include "app/gui/registered_images.h"

#include <QStringList>

#include "platform/image/picture.h"

namespace vermaline::gui {

QString RegisteredImagesMask() {
    QStringList masks;
    // For example, the extensions "bmp" and "dib" give "*.bmp;*.dib".
    for (const TFileFormat& format : TPicture::FileFormats()) masks << "*." + QString::fromStdString(format.Extension);
    return masks.join(';');
}

bool RecognisedByContent(const QString& path) { return TPicture::RecognisesContent(path.toStdString()); }

} // namespace vermaline::gui
