// vorlane-fake-voice-service: the voice service's HTTP interface on 127.0.0.1 for tests that run
// the whole program. It prints its base address ("http://127.0.0.1:<port>/") on the first line of
// its output and serves until it is terminated.
// - transcribe: the uploaded audio recognised by the program's own PocketSphinx recogniser;
// - rewrite: each line marked with its mode ("HI: " for Hinglish captions, "EN: " for English);
// - speak: the line spoken by espeak-ng (a WAV file);
// - voices, jobs, samples and finish: fixed answers.
// With VORLANE_FAKE_VOICE_SERVICE_TOKEN set, a request without that exact "Authorization" is
// answered 401. Options: --delay-ms N delays every answer (so a test can watch the progress).

#include "Core/Json.h"
#include "Render/Audio/WordRecognizer.h"
#include "support/FakeVoiceService.h"
#include "support/SpeechFixtures.h"
#include "support/TemporaryFolder.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <regex>

using namespace vorlane;
using namespace vorlane::testsupport;

namespace {

FakeReply json(int status, const Json& body) { return FakeReply{.status = status, .body = json::dumpCompact(body)}; }

FakeReply failure(int status, const std::string& message) { return json(status, Json{{"error", message}}); }

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Service {
public:
    explicit Service(std::chrono::milliseconds delay) : m_delay(delay) {}

    std::optional<FakeReply> answer(const FakeRequest& request) {
        FakeReply reply = route(request);
        reply.delay = m_delay;
        return reply;
    }

private:
    FakeReply route(const FakeRequest& request) {
        if (const char* token = std::getenv("VORLANE_FAKE_VOICE_SERVICE_TOKEN"); token && *token) {
            if (request.header("Authorization") != std::string(token)) return failure(401, "Not signed in.");
        }
        static const std::regex jobPath(R"(/api/voice/jobs/([A-Za-z0-9_-]+)/(sample|line|finish))");
        std::smatch match;
        try {
            if (request.method == "GET" && request.path == "/api/voice/voices") {
                return json(200, Json::array({Json{{"id", "aria"}, {"name", "Aria"}, {"description", "Warm and clear"}},
                                              Json{{"id", "dev"}, {"name", "Dev"}, {"description", "Calm and low"}}}));
            }
            if (request.method != "POST") return failure(404, "No such path.");
            if (request.path == "/api/voice/transcribe") return transcribe(request);
            if (request.path == "/api/voice/rewrite") return rewrite(request);
            if (request.path == "/api/voice/jobs") return json(200, Json{{"jobID", "job-" + std::to_string(nextJob())}});
            if (std::regex_match(request.path, match, jobPath)) {
                if (match[2] == "line") return speak(request);
                return json(200, Json::object());
            }
        } catch (const std::exception& error) {
            return failure(400, error.what());
        }
        return failure(404, "No such path.");
    }

    FakeReply transcribe(const FakeRequest& request) {
        const auto parts = parseMultipart(request.header("Content-Type").value_or(""), request.body);
        const MultipartPart* file = nullptr;
        for (const MultipartPart& part : parts)
            if (part.name == "file") file = &part;
        if (!file) return failure(400, "No audio file in the request.");
        TemporaryFolder folder;
        const std::filesystem::path audio = folder.path() / "upload.m4a";
        std::ofstream(audio, std::ios::binary).write(file->data.data(), static_cast<std::streamsize>(file->data.size()));
        const auto words = SpeechWordRecognizer("en-US").words(audio);
        Json tokens = Json::array();
        if (words) {
            for (std::size_t i = 0; i < words->size(); ++i) {
                const RecognizedWord& word = (*words)[i];
                if (i > 0) {
                    const RecognizedWord& before = (*words)[i - 1];
                    tokens.push_back(Json{{"text", " "}, {"start", before.start + before.duration},
                                          {"end", word.start}, {"type", "spacing"}});
                }
                tokens.push_back(Json{{"text", word.text}, {"start", word.start},
                                      {"end", word.start + word.duration}, {"type", "word"}});
            }
        }
        return json(200, Json{{"words", tokens}});
    }

    FakeReply rewrite(const FakeRequest& request) {
        const Json body = JsonReader::parseText(request.body);
        const JsonReader in(body);
        const std::string mode = in.string("mode");
        const std::string mark = mode == "captionsHinglish" ? "HI: " : "EN: ";
        Json texts = Json::array();
        for (const std::string& line : in.array("lines", [](const JsonReader& l) { return l.asString(); }))
            texts.push_back(mark + line);
        return json(200, Json{{"texts", texts}});
    }

    FakeReply speak(const FakeRequest& request) {
        const Json body = JsonReader::parseText(request.body);
        const std::string text = JsonReader(body).string("text");
        TemporaryFolder folder;
        const std::filesystem::path wav = folder.path() / "line.wav";
        speakToWav(wav, text.empty() ? " " : text);
        return FakeReply{.status = 200, .body = readAll(wav), .contentType = "audio/wav"};
    }

    int nextJob() {
        std::lock_guard lock(m_mutex);
        return ++m_jobs;
    }

    std::chrono::milliseconds m_delay;
    std::mutex m_mutex;
    int m_jobs = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::chrono::milliseconds delay{0};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--delay-ms") == 0 && i + 1 < argc) {
            delay = std::chrono::milliseconds(std::atoi(argv[++i]));
        } else {
            std::cerr << "usage: vorlane-fake-voice-service [--delay-ms N]\n";
            return 2;
        }
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);   // before the server's threads, which inherit it

    Service service(delay);
    FakeVoiceService server;
    server.setKeepsBodies(true);
    server.setHandler([&service](const FakeRequest& request) { return service.answer(request); });
    std::printf("%s\n", server.baseURL().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    return 0;
}
