// A stand-in for an expansion unit's port-multiplier chip behind its "vels_pm_gpio" file: it
// decodes each command word as the chip family does (the 9705's strobes and pin addresses,
// the 3xxx's pin selects and output word), keeps the latches, answers reads with "gpio=0x.."
// and records every word written. Also a stand-in for the BIOS driver device that answers the
// expansion-unit support request. Inside the appliance sandbox only.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/fuse_file.h"

namespace vels::test {

enum class ChipFamily { k9705, k3xxx };

class EboxChip {
  public:
    // Serves hostDir + "vels_pm_gpio" (hostDir ends in "/"). A 3xxx chip of a chained unit
    // reports its disk LEDs on pin 6 instead of pin 3 (ledPin).
    EboxChip(ChipFamily family, const std::string &hostDir, unsigned ledPin = 3);

    // Inputs a test sets: the 9705's read-only pins (18, 19) and its initial latches; the
    // 3xxx's status pins 1 to 6 (the bits not reflected from the output word).
    void SetPin(unsigned pin, unsigned value);
    // The inputs of the pin for its next reads, one per read (the last one stays).
    void SetPinSequence(unsigned pin, const std::vector<unsigned> &values);
    // What a read of the pin answers now.
    unsigned Pin(unsigned pin);
    // 3xxx: the output word last written.
    unsigned Output();
    void SetPowered(bool on);
    bool Powered();

    std::vector<unsigned> Words();
    void ClearWords();
    // Words that no decoding rule covers (a 9705 word with both strobe bits clear, a 3xxx
    // select carrying other bits).
    int Malformed();

    // Faults: every write refused (EIO at close), or reads answering garbage or nothing.
    void FailWrites(bool fail);
    enum class Answer { kValue, kGarbage, kEmpty };
    void SetAnswer(Answer answer);

  private:
    int OnWrite(const std::string &text);
    std::string OnRead();
    void Decode9705(unsigned w);
    void Decode3xxx(unsigned w);
    unsigned PinLocked(unsigned pin);
    unsigned Select(unsigned pin);

    ChipFamily family_;
    unsigned ledPin_;
    std::mutex mutex_;
    std::map<unsigned, unsigned> pins_;
    std::map<unsigned, std::vector<unsigned>> sequences_;
    unsigned output_ = 0;
    unsigned answer_ = 0;
    bool powered_ = true;
    bool pressed_ = false;
    bool failWrites_ = false;
    Answer answerKind_ = Answer::kValue;
    int malformed_ = 0;
    std::vector<unsigned> words_;
    std::unique_ptr<FuseFile> file_;
};

// "/dev/velsbios" answering the expansion-unit support request with answer.
class BiosStandin {
  public:
    explicit BiosStandin(int answer);
    void SetAnswer(int answer);
    int Requests();

  private:
    std::mutex mutex_;
    int answer_;
    int requests_ = 0;
    std::unique_ptr<FuseFile> file_;
};

} // namespace vels::test

namespace vels::test {

using EboxKeys = std::vector<std::pair<std::string, std::string>>;

// Writes the information file of /sys/class/scsi_host/<entry>/ (the tree is fabricated on
// first use) as key="value" lines and returns the directory, ending in "/".
std::string WriteEboxHost(const std::string &entry, const EboxKeys &keys);

} // namespace vels::test
