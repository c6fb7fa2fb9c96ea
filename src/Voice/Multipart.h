#pragma once

// A "multipart/form-data" request body: the text fields in order, then one file part. The file is not
// read into memory: the body is a device that gives the head, the file and the tail in turn as the
// transfer reads it, so an upload of any length costs a few buffers.

#include <QByteArray>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QIODevice;

namespace vorlane {

struct Multipart {
    struct File {
        std::string partName;            // the form field ("file", "files")
        std::filesystem::path path;      // its last component is sent as the filename
        std::string contentType;         // "audio/mp4"
    };

    QByteArray contentType;   // "multipart/form-data; boundary=<boundary>"
    // Open for reading, random access; size() is the whole body. It holds the file open, so a file
    // renamed or removed after make() is still sent as it was. Made on and for the main thread.
    std::shared_ptr<QIODevice> body;

    // `boundary` is "Tessary-" followed by a new upper-case UUID unless given. A field name, part
    // name, filename or content type holding a double quote, CR or LF would change the form's
    // structure: it throws VoiceError::failed and nothing is opened. A file that cannot be opened
    // throws FileAccessError. A file that shrinks before it is sent ends the transfer with an error.
    static Multipart make(const std::vector<std::pair<std::string, std::string>>& fields, const File& file,
                          std::string boundary = {});
};

}  // namespace vorlane
