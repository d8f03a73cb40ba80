// The board's audio, with --play or --record: the HD Audio controller with
// one codec model, the audio driver Sonoria loaded through the device
// manager, and a WAV file played on wave device 0 or recorded from the pin
// the record selector reads, through the application's waveform calls.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "sim/board.h"
#include "sim/hda/hda_controller.h"
#include "tools/board/wav_file.h"

struct BoardOptions;

class BoardAudio {
public:
    // Reads the file to play, or the one whose format and length to record
    // in; nothing, with the reason in *error, when it cannot be read.
    static std::optional<BoardAudio> Prepare(const BoardOptions& options, std::string* error);

    // Before the board is installed: the controller with the codec, and the
    // device key the driver starts from.
    void Attach(sim::Board& board);

    // Loads Sonoria, plays or records, and writes what each converter
    // received (playing) or what the client got (recording) as WAV files
    // with a PNG of each; one line per file. The driver is unloaded again
    // and the board's clock back on real time when it returns. False, with
    // a message, when something failed.
    bool Run(FILE* out, const std::string& outDir);

private:
    BoardAudio(bool play, DWORD codec, WavAudio file) : play_(play), codec_(codec), file_(std::move(file)) {}
    bool Play(FILE* out, const std::string& outDir);
    bool Record(FILE* out, const std::string& outDir);
    bool WriteFiles(FILE* out, const std::string& what, const std::string& path, const WavAudio& audio);

    bool play_;
    DWORD codec_;
    WavAudio file_;
    sim::hda::HdaController* hda_ = nullptr;
};
