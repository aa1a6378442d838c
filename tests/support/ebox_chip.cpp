#include "support/ebox_chip.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/kernel.h"

namespace vels::test {

EboxChip::EboxChip(ChipFamily family, const std::string &hostDir, unsigned ledPin)
    : family_(family), ledPin_(ledPin) {
    FuseFile::Handlers handlers;
    handlers.write = [this](const std::string &text) { return OnWrite(text); };
    handlers.read = [this] { return OnRead(); };
    file_ = std::make_unique<FuseFile>(hostDir + "vels_pm_gpio", std::move(handlers));
}

void EboxChip::SetPin(unsigned pin, unsigned value) {
    std::lock_guard<std::mutex> lock(mutex_);
    pins_[pin] = value;
}

void EboxChip::SetPinSequence(unsigned pin, const std::vector<unsigned> &values) {
    std::lock_guard<std::mutex> lock(mutex_);
    sequences_[pin] = values;
}

// A read of the pin: the next value of its sequence becomes its inputs first.
unsigned EboxChip::Select(unsigned pin) {
    auto it = sequences_.find(pin);
    if (it != sequences_.end() && !it->second.empty()) {
        pins_[pin] = it->second.front();
        if (it->second.size() > 1)
            it->second.erase(it->second.begin());
    }
    return PinLocked(pin);
}

unsigned EboxChip::Pin(unsigned pin) {
    std::lock_guard<std::mutex> lock(mutex_);
    return PinLocked(pin);
}

unsigned EboxChip::Output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
}

void EboxChip::SetPowered(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    powered_ = on;
}

bool EboxChip::Powered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return powered_;
}

std::vector<unsigned> EboxChip::Words() {
    std::lock_guard<std::mutex> lock(mutex_);
    return words_;
}

void EboxChip::ClearWords() {
    std::lock_guard<std::mutex> lock(mutex_);
    words_.clear();
}

int EboxChip::Malformed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return malformed_;
}

void EboxChip::FailWrites(bool fail) {
    std::lock_guard<std::mutex> lock(mutex_);
    failWrites_ = fail;
}

void EboxChip::SetAnswer(Answer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answerKind_ = answer;
}

// The pin as the chip shows it: the test's inputs, the power state and, on the 3xxx, the
// output word reflected into the status pins the family reads it back from.
unsigned EboxChip::PinLocked(unsigned pin) {
    unsigned v = pins_.count(pin) ? pins_[pin] : 0;
    if (family_ == ChipFamily::k9705) {
        if (pin == 18 && powered_)
            v |= 0x20U; // a unit that is off shows only what the test feeds in
        return v & 0xFFU;
    }
    if (!powered_ && (pin == 1 || pin == 3 || pin == 4 || pin == 6))
        v |= 0x2U;
    if (pin == ledPin_)
        v |= (output_ & 0x1FU) << 2;
    if (pin == 4)
        v |= ((output_ >> 5) & 1U) << 3 | ((output_ >> 10) & 1U) << 4;
    if (pin == 5)
        v |= ((output_ >> 11) & 3U) << 2 | ((output_ >> 15) & 1U) << 4;
    return v;
}

// Strobe bits 8-9: both set idle, 8 alone latches the addressed pin for reading, 9 alone
// stores the data bits into it. The address is bits 10-13 (pin - 16).
void EboxChip::Decode9705(unsigned w) {
    const unsigned strobe = (w >> 8) & 3U;
    const unsigned pin = 16 + ((w >> 10) & 0xFU);
    const unsigned data = w & 0xFFU;
    if (w > 0xFFFFU || strobe == 0) {
        ++malformed_;
        return;
    }
    if (strobe == 1) {
        answer_ = Select(pin);
    } else if (strobe == 2) {
        if (pin == 18 || pin == 19) {
            ++malformed_; // read only
            return;
        }
        if (pin == 20) {
            const bool press = (data & 0x10U) != 0;
            if (pressed_ && !press)
                powered_ = !powered_; // a press and release toggles the power
            pressed_ = press;
        }
        pins_[pin] = data;
    }
}

// A word with any of bits 7-9 selects the pin (w >> 7) for reading; any other word is the
// output word.
void EboxChip::Decode3xxx(unsigned w) {
    const unsigned select = (w >> 7) & 7U;
    if (select != 0) {
        if ((w & ~0x380U) != 0) {
            ++malformed_;
            return;
        }
        answer_ = Select(select);
        return;
    }
    const bool press = (w & 0x40U) != 0;
    if (pressed_ && !press)
        powered_ = !powered_;
    pressed_ = press;
    output_ = w;
}

int EboxChip::OnWrite(const std::string &text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failWrites_)
        return -EIO;
    char *end = nullptr;
    errno = 0;
    const unsigned long w = strtoul(text.c_str(), &end, 0);
    if (text.compare(0, 2, "0x") != 0 || *end != '\0' || errno != 0) {
        ++malformed_;
        return -EINVAL;
    }
    words_.push_back(static_cast<unsigned>(w));
    if (family_ == ChipFamily::k9705)
        Decode9705(static_cast<unsigned>(w));
    else
        Decode3xxx(static_cast<unsigned>(w));
    return 0;
}

std::string EboxChip::OnRead() {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (answerKind_) {
    case Answer::kGarbage:
        return "gpio=zz\n";
    case Answer::kEmpty:
        return "";
    case Answer::kValue:
        break;
    }
    char text[32];
    snprintf(text, sizeof(text), "gpio=0x%x\n", answer_);
    return text;
}

BiosStandin::BiosStandin(int answer) : answer_(answer) {
    FuseFile::Handlers handlers;
    handlers.ioctl = [this](unsigned cmd, void *out, size_t size) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cmd != 0x80044B29U || size != sizeof(int))
            return -ENOTTY;
        ++requests_;
        memcpy(out, &answer_, sizeof(int));
        return 0;
    };
    file_ = std::make_unique<FuseFile>("/dev/velsbios", std::move(handlers));
}

void BiosStandin::SetAnswer(int answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = answer;
}

int BiosStandin::Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

} // namespace vels::test

namespace vels::test {

std::string WriteEboxHost(const std::string &entry, const EboxKeys &keys) {
    static bool fabricated = false;
    if (!fabricated) {
        FabricateSys("class/scsi_host");
        fabricated = true;
    }
    std::string text;
    for (const auto &[key, value] : keys)
        text += key + "=\"" + value + "\"\n";
    WriteSysFile("class/scsi_host/" + entry + "/vels_pm_info", text);
    return "/sys/class/scsi_host/" + entry + "/";
}

} // namespace vels::test
