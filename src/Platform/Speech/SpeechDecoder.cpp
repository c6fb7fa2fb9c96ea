#include "Platform/Speech/SpeechDecoder.h"

#include "Core/L10n.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace vorlane {

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::optional<SpeechModel> modelIn(const std::filesystem::path& folder, const std::string& name) {
    SpeechModel model{folder / name, folder / (name + ".lm.bin"), folder / ("cmudict-" + name + ".dict")};
    std::error_code error;
    if (!std::filesystem::is_directory(model.acousticModel, error) ||
        !std::filesystem::is_regular_file(model.acousticModel / "mdef", error) ||
        !std::filesystem::is_regular_file(model.languageModel, error) ||
        !std::filesystem::is_regular_file(model.dictionary, error)) {
        return std::nullopt;
    }
    return model;
}

void silenceLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

}  // namespace

std::optional<SpeechModel> installedSpeechModel(std::string_view language, const std::filesystem::path& root) {
    // "en_US.UTF-8@euro" -> "en-us"
    std::string tag = lowered(language.substr(0, language.find_first_of(".@")));
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (tag.empty() || tag.find('/') != std::string::npos || tag.find("..") != std::string::npos) return std::nullopt;
    if (tag.find('-') != std::string::npos) return modelIn(root / tag, tag);

    std::error_code error;
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(tag + "-", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (auto model = modelIn(root / name, name)) return model;
    }
    return std::nullopt;
}

SpeechRecognitionError::SpeechRecognitionError(std::string logText)
    : VorlaneError(L10n::string("speech.error.failed", "Word recognition stopped unexpectedly."), std::move(logText)) {}

struct SpeechDecoder::Handle {
    ps_decoder_t* decoder = nullptr;
    ~Handle() {
        if (decoder) ps_free(decoder);
    }
};

SpeechDecoder::SpeechDecoder(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
SpeechDecoder::~SpeechDecoder() = default;

namespace {

ps_decoder_t* makeDecoder(const SpeechModel& model) {
    const std::string hmm = model.acousticModel.string();
    const std::string lm = model.languageModel.string();
    const std::string dict = model.dictionary.string();
    // One forward pass without the flat-lexicon rescoring, with the search bounded per frame:
    // about twice as fast as the defaults, with nearly the same words. Silent frames are kept: the
    // library's default drops them before the search, and every word after a pause then came out
    // earlier by the silence it skipped (word times are frame counts from the utterance's start).
    // Kept silence needs a little dither (seeded, so a file always gives the same words): on exact
    // digital silence the decoder otherwise hears words.
    std::vector<std::string> args{"-hmm", hmm, "-lm", lm, "-dict", dict, "-samprate", "16000", "-frate", "100",
                                  "-fwdflat", "no", "-maxhmmpf", "3000", "-maxwpf", "10", "-remove_silence", "no",
                                  "-dither", "yes", "-seed", "1"};
    std::vector<char*> argv{const_cast<char*>("vorlane")};
    for (std::string& arg : args) argv.push_back(arg.data());
    cmd_ln_t* config = cmd_ln_parse_r(nullptr, ps_args(), static_cast<int32>(argv.size()), argv.data(), TRUE);
    if (!config) return nullptr;
    ps_decoder_t* decoder = ps_init(config);
    cmd_ln_free_r(config);   // the decoder keeps its own reference
    return decoder;
}

// PocketSphinx ends the whole process when a model file is damaged. A model is therefore first
// loaded once in a child process; only a model that loaded there is loaded here. Remembered per
// model folder for the life of the process.
bool loadsSafely(const SpeechModel& model) {
    static std::mutex mutex;
    static std::map<std::string, bool> known;
    const std::string key = model.acousticModel.string() + '\n' + model.languageModel.string() + '\n' +
                            model.dictionary.string();
    std::lock_guard lock(mutex);
    if (const auto found = known.find(key); found != known.end()) return found->second;
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // The library's fatal path calls exit(): leave at once instead of running the parent's exit
        // handlers and static destructors (threads that are not here, folders that are not ours).
        std::atexit([] { ::_exit(1); });
        ps_decoder_t* decoder = makeDecoder(model);
        ::_exit(decoder ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    const bool loads = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    known.emplace(key, loads);
    return loads;
}

}  // namespace

std::unique_ptr<SpeechDecoder> SpeechDecoder::load(const SpeechModel& model) {
    silenceLibraryLog();
    if (!loadsSafely(model)) return nullptr;
    auto handle = std::make_unique<Handle>();
    handle->decoder = makeDecoder(model);
    if (!handle->decoder) return nullptr;
    return std::unique_ptr<SpeechDecoder>(new SpeechDecoder(std::move(handle)));
}

std::optional<std::string> SpeechDecoder::wordOf(std::string_view token) {
    if (token.empty() || token.front() == '<' || token.front() == '[' || token.rfind("++", 0) == 0) return std::nullopt;
    // "read(2)" is the second pronunciation of "read".
    if (token.back() == ')') {
        const auto open = token.rfind('(');
        if (open != std::string_view::npos && open > 0 &&
            std::all_of(token.begin() + static_cast<std::ptrdiff_t>(open) + 1, token.end() - 1,
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
            token = token.substr(0, open);
        }
    }
    if (token.empty()) return std::nullopt;
    return std::string(token);
}

std::vector<SpokenWord> SpeechDecoder::recognize(std::span<const int16_t> samples) {
    ps_decoder_t* ps = m_handle->decoder;
    if (ps_start_utt(ps) < 0) throw SpeechRecognitionError("the speech decoder cannot start an utterance");
    if (!samples.empty() && ps_process_raw(ps, samples.data(), samples.size(), FALSE, TRUE) < 0) {
        ps_end_utt(ps);
        throw SpeechRecognitionError("the speech decoder failed on the audio");
    }
    if (ps_end_utt(ps) < 0) throw SpeechRecognitionError("the speech decoder cannot end an utterance");

    std::vector<SpokenWord> words;
    for (ps_seg_t* segment = ps_seg_iter(ps); segment; segment = ps_seg_next(segment)) {
        const char* token = ps_seg_word(segment);
        int first = 0;
        int last = 0;
        ps_seg_frames(segment, &first, &last);
        auto text = wordOf(token ? token : "");
        if (!text || last < first) continue;
        words.push_back({std::move(*text), first / 100.0, (last - first + 1) / 100.0});
    }
    return words;
}

}  // namespace vorlane
