#include "Platform/Imaging/ImageFileReader.h"

#include "Platform/AtomicFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstring>
#include <string>

namespace vorlane {

namespace {

[[noreturn]] void refuse(const std::filesystem::path& path, const std::string& reason) {
    throw ImagingError("The picture \"" + path.filename().string() + "\" cannot be used.",
                       "Cannot read the picture " + path.string() + ": " + reason);
}

}  // namespace

Image readImageFile(const std::filesystem::path& path, const ImageFileLimits& limits) {
    std::string bytes;
    try {
        bytes = readFileLimited(path, limits.maxFileBytes);
    } catch (const VorlaneError& error) {
        refuse(path, error.what());
    }
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);

    // The header's size first: nothing is decoded for a picture above the limits.
    const QSize declared = reader.size();
    const auto tooLarge = [&](QSize s) {
        return s.width() > limits.maxSide || s.height() > limits.maxSide ||
               int64_t{s.width()} * s.height() > limits.maxPixels;
    };
    if (!declared.isValid()) refuse(path, "not a picture this program can read");
    if (tooLarge(declared)) refuse(path, "the picture is too large");

    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull()) refuse(path, reader.errorString().toStdString());
    if (tooLarge(decoded.size())) refuse(path, "the picture is too large");
    decoded.convertTo(QImage::Format_RGBA8888_Premultiplied);

    Image image = Image::allocate(decoded.width(), decoded.height());
    const std::size_t rowBytes = static_cast<std::size_t>(decoded.width()) * 4;
    for (int y = 0; y < decoded.height(); ++y) std::memcpy(image.row(y), decoded.constScanLine(y), rowBytes);
    return image;
}

}  // namespace vorlane
