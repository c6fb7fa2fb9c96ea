#include "Voice/Multipart.h"

#include "Core/Uuid.h"
#include "Platform/AtomicFile.h"
#include "Voice/VoiceError.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cerrno>

namespace vorlane {

namespace {

constexpr std::string_view kCrlf = "\r\n";

bool isSafeHeaderWord(std::string_view text) {
    return text.find_first_of("\"\r\n") == std::string_view::npos;
}

void append(QByteArray& body, std::string_view text) { body.append(text.data(), static_cast<qsizetype>(text.size())); }

// The head, the open file and the tail read as one device.
class MultipartBody final : public QIODevice {
public:
    MultipartBody(QByteArray head, std::unique_ptr<QFile> file, QByteArray tail)
        : m_head(std::move(head)), m_file(std::move(file)), m_fileSize(m_file->size()), m_tail(std::move(tail)) {
        QIODevice::open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_head.size() + m_fileSize + m_tail.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        qint64 at = pos();
        qint64 done = 0;
        while (done < maxSize && at < size()) {
            qint64 n = 0;
            if (at < m_head.size()) {
                n = std::min(maxSize - done, m_head.size() - at);
                std::copy_n(m_head.constData() + at, n, data + done);
            } else if (at < m_head.size() + m_fileSize) {
                const qint64 inFile = at - m_head.size();
                if (m_file->pos() != inFile && !m_file->seek(inFile)) return fail();
                n = m_file->read(data + done, std::min(maxSize - done, m_fileSize - inFile));
                if (n <= 0) return fail();   // shorter than when the body was made
            } else {
                const qint64 inTail = at - m_head.size() - m_fileSize;
                n = std::min(maxSize - done, m_tail.size() - inTail);
                std::copy_n(m_tail.constData() + inTail, n, data + done);
            }
            done += n;
            at += n;
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 fail() {
        setErrorString(m_file->errorString());
        return -1;
    }

    QByteArray m_head;
    std::unique_ptr<QFile> m_file;
    qint64 m_fileSize;
    QByteArray m_tail;
};

}  // namespace

Multipart Multipart::make(const std::vector<std::pair<std::string, std::string>>& fields, const File& file,
                          std::string boundary) {
    if (boundary.empty()) boundary = "Tessary-" + Uuid::random().toString();
    const std::string filename = file.path.filename().string();
    bool safe = isSafeHeaderWord(file.partName) && isSafeHeaderWord(filename) && isSafeHeaderWord(file.contentType);
    for (const auto& [name, value] : fields) safe = safe && isSafeHeaderWord(name);
    if (!safe) throw VoiceError::failed("The upload has a name with quotes or line breaks in it.");

    QByteArray head;
    for (const auto& [name, value] : fields) {
        append(head, "--" + boundary + std::string(kCrlf));
        append(head, "Content-Disposition: form-data; name=\"" + name + "\"" + std::string(kCrlf) + std::string(kCrlf));
        append(head, value + std::string(kCrlf));
    }
    append(head, "--" + boundary + std::string(kCrlf));
    append(head, "Content-Disposition: form-data; name=\"" + file.partName + "\"; filename=\"" + filename + "\"" +
                     std::string(kCrlf));
    append(head, "Content-Type: " + file.contentType + std::string(kCrlf) + std::string(kCrlf));
    QByteArray tail;
    append(tail, std::string(kCrlf) + "--" + boundary + "--" + std::string(kCrlf));

    auto in = std::make_unique<QFile>(QFile::decodeName(file.path.c_str()));
    errno = 0;
    if (!in->open(QIODevice::ReadOnly)) throw FileAccessError(file.path, "open", errno ? errno : ENOENT);

    Multipart result;
    result.body = std::make_shared<MultipartBody>(std::move(head), std::move(in), std::move(tail));
    result.contentType = QByteArray("multipart/form-data; boundary=") + QByteArray::fromStdString(boundary);
    return result;
}

}  // namespace vorlane
