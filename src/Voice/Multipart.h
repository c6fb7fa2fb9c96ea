#pragma once

// A "multipart/form-data" request body built in memory: the text fields in order, then one file
// part holding the whole file. The body is one buffer, allocated once at its final size with the
// file read straight into it, so an upload costs one copy of the file and no more.

#include <QByteArray>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vorlane {

struct Multipart {
    struct File {
        std::string partName;            // the form field ("file", "files")
        std::filesystem::path path;      // its last component is sent as the filename
        std::string contentType;         // "audio/mp4"
    };

    QByteArray contentType;   // "multipart/form-data; boundary=<boundary>"
    QByteArray body;

    // `boundary` is "Tessary-" followed by a new upper-case UUID unless given. A field name, part
    // name, filename or content type holding a double quote, CR or LF would change the form's
    // structure: it throws VoiceError::failed and nothing is read. A file that cannot be read
    // throws FileAccessError. Any thread.
    static Multipart make(const std::vector<std::pair<std::string, std::string>>& fields, const File& file,
                          std::string boundary = {});
};

}  // namespace vorlane
