/*
 * Runs one contract for reading a phone's signal strength against the simulated central and
 * against the Linux HCI reader over a scripted kernel. RssiWorld gives each backend one linked and
 * one unlinked phone, a setter for the linked phone's signal, and a way to run that backend's
 * loop. The fixture's readAll issues every read before running the loop. It checks that no
 * callback fires inside read or fires twice, then waits until all reads have answered. The tests
 * check that the value follows setSignal, that an unlinked phone fails with a reason, and that
 * overlapping reads each get their own answer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/HciRssiPackets.hpp"
#include "Platform/linux/HciRssiSource.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "Platform/sim/SimCentral.hpp"
#include "platform/FakeHciKernel.hpp"
#include "platform/PortWorld.hpp"
#include "platform/QtWait.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using VelmorandCore::Seconds;
using VelmorandCore::Uuid;

namespace {

// A source of signal readings with one phone linked to the computer and one within reach but
// not linked.
class RssiWorld {
public:
    virtual ~RssiWorld() = default;
    virtual RssiSource& source() = 0;
    virtual Uuid linkedPhone() = 0;
    virtual Uuid unlinkedPhone() = 0;
    virtual void setSignal(int rssi) = 0;  // what the linked phone's link measures from now on
    virtual bool runUntil(const std::function<bool()>& done) = 0;
};

class SimRssiWorld final : public RssiWorld {
public:
    // Connecting and running one simulated second lets the link form before any test reads.
    SimRssiWorld() {
        central_.connect(linked_);
        world_.runFor(Seconds(1));
    }
    RssiSource& source() override { return central_; }
    Uuid linkedPhone() override { return linked_->id(); }
    Uuid unlinkedPhone() override { return unlinked_->id(); }
    void setSignal(int rssi) override { linked_->setRssi(rssi); }
    bool runUntil(const std::function<bool()>& done) override { return runSimUntil(world_, done); }

private:
    // Members are built in declaration order: the world, then the central on it, then the phones
    // added to that central.
    SimWorld world_;
    SimCentral central_{world_};
    std::shared_ptr<SimPhone> linked_ = central_.addPhone(*Uuid::fromText("6F1A7A8C-3E0B-4C3A-9D35-0C4E1B2A3F40"));
    std::shared_ptr<SimPhone> unlinked_ = central_.addPhone(*Uuid::fromText("0D2E4F60-1A2B-4C3D-8E9F-A0B1C2D3E4F5"));
};

// The Linux reader against a scripted kernel whose controller measures the set signal.
class LinuxRssiWorld final : public RssiWorld {
public:
    LinuxRssiWorld() {
        // Lists linked_ as the adapter's one linked device; the unlinked address is not in it.
        kernel_.adapters = {{0, adapter_, {{0x0040, linked_}}}};
        // Answers each command with one completion event that echoes the byte at offset 4 and
        // carries rssi_ as it is at that moment, so setSignal applies to the next read.
        kernel_.controller = [this](const FakeHciKernel::Packet& command) {
            const auto handle = static_cast<std::uint8_t>(command.at(4));
            // A negative signal wraps to one byte, e.g. -60 becomes 196.
            const auto rssi = static_cast<std::uint8_t>(rssi_);
            return std::vector<FakeHciKernel::Packet>{
                {Hci::eventPacket, Hci::commandComplete, 7, 1, 0x05, 0x14, 0, handle, 0, rssi}};
        };
    }
    RssiSource& source() override { return source_; }
    Uuid linkedPhone() override { return BlueZDeviceId{adapter_, linked_}.uuid(); }
    Uuid unlinkedPhone() override {
        // An address for which the fake kernel lists no link.
        return BlueZDeviceId{adapter_, FakeHciKernel::address("4C:57:CA:12:34:57")}.uuid();
    }
    void setSignal(int rssi) override { rssi_ = rssi; }
    bool runUntil(const std::function<bool()>& done) override { return runQtUntil(done); }

private:
    class NullLog final : public SystemLog {
        void info(std::string_view, std::string_view, std::string_view) override {}
    };

    const BluetoothAddress adapter_ = FakeHciKernel::address("00:1A:7D:DA:71:13");
    const BluetoothAddress linked_ = FakeHciKernel::address("4C:57:CA:12:34:56");
    int rssi_ = -60;
    QtMainLoop loop_;
    NullLog log_;
    FakeHciKernel kernel_;
    // Declared last, so loop_, log_ and kernel_ already exist when source_ takes them.
    HciRssiSource source_{loop_, log_, kernel_};
};

using WorldFactory = std::unique_ptr<RssiWorld> (*)();

class RssiSourceContract : public ::testing::TestWithParam<WorldFactory> {
protected:
    std::unique_ptr<RssiWorld> world = GetParam()();

    // Reads each phone at once; gives the answers once all have come, in the order of the reads.
    std::vector<Result<int>> readAll(const std::vector<Uuid>& phones) {
        // One optional per read: it stays empty until answered, which reveals both a missing
        // answer and a second one.
        std::vector<std::optional<Result<int>>> answers(phones.size());
        for (std::size_t i = 0; i < phones.size(); ++i) {
            world->source().read(phones[i], [&answers, i](Result<int> reading) {
                EXPECT_FALSE(answers[i]) << "answered twice";
                answers[i] = std::move(reading);
            });
        }
        // Checked before the loop runs, so an answer given synchronously inside read fails here.
        for (const auto& answer : answers) EXPECT_FALSE(answer) << "answered inside the call";
        const bool all = world->runUntil(
            [&] { return std::all_of(answers.begin(), answers.end(), [](const auto& a) { return a.has_value(); }); });
        EXPECT_TRUE(all);
        std::vector<Result<int>> result;
        // An unanswered read becomes a -1 error, so later checks fail cleanly instead of throwing.
        for (auto& answer : answers) result.push_back(answer.value_or(SystemError{-1, "no answer"}));
        return result;
    }
    std::vector<std::optional<int>> signalsOf(const std::vector<Uuid>& phones) {
        std::vector<std::optional<int>> values;
        for (const auto& reading : readAll(phones)) {
            values.push_back(reading ? std::optional(reading.value()) : std::nullopt);
        }
        return values;
    }
    std::optional<int> signalOf(const Uuid& phone) { return signalsOf({phone}).front(); }
};

TEST_P(RssiSourceContract, ALinkedPhoneReadsItsSignalOnALaterTurn) {
    const auto phone = world->linkedPhone();
    EXPECT_EQ(signalOf(phone), -60);
    world->setSignal(-81);
    EXPECT_EQ(signalOf(phone), -81);
}

TEST_P(RssiSourceContract, APhoneWithoutALinkHasNoSignal) {
    const auto reading = readAll({world->unlinkedPhone()}).front();
    ASSERT_FALSE(reading);
    EXPECT_FALSE(reading.error().text.empty());
}

TEST_P(RssiSourceContract, ReadsAtOnceEachGetOneAnswer) {
    const auto linked = world->linkedPhone();
    // The linked phone is read twice with the unlinked one between; the results must be -60,
    // nothing, -60, in the order of the reads.
    EXPECT_EQ(signalsOf({linked, world->unlinkedPhone(), linked}), (std::vector<std::optional<int>>{-60, {}, -60}));
}

std::unique_ptr<RssiWorld> makeSimWorld() { return std::make_unique<SimRssiWorld>(); }
std::unique_ptr<RssiWorld> makeLinuxWorld() { return std::make_unique<LinuxRssiWorld>(); }

// Instantiates the contract once with each factory.
INSTANTIATE_FOR_SIM_AND_LINUX(RssiSourceContract, makeSimWorld, makeLinuxWorld);

}  // namespace
