/*
 * Provides a BleCentralDelegate for tests that turns each callback into one text line appended to
 * lines, so a test can compare the order of reports. It also keeps the last discovered peripheral
 * and the last batch of discovered characteristics for a test to act on. Tests can count lines
 * that match exactly or that start with a prefix. The central it is built with is read only for
 * its state, when the state changes.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "Platform/BleCentral.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace Velmorand::test {

// Each report of a central as one line, e.g. "state 5", "discovered Phone -70",
// "value 01 0B 00", "wrote 2 att 224", so a test compares what happened, in order.
class RecordingBleDelegate final : public BleCentralDelegate {
public:
    explicit RecordingBleDelegate(BleCentral& central) : central_(central) {}

    // The state is printed as its underlying integer.
    void stateUpdated() override { add("state " + std::to_string(static_cast<int>(central_.state()))); }
    void discovered(const BlePeripheralHandle& p, int rssi) override {
        last = p;
        add("discovered " + nameOf(p) + " " + std::to_string(rssi));
    }
    void connected(const BlePeripheralHandle& p) override { add("connected " + nameOf(p)); }
    void failedToConnect(const BlePeripheralHandle& p, Failure) override { add("failed " + nameOf(p)); }
    void disconnected(const BlePeripheralHandle& p, Failure error) override {
        // Only whether a failure came is recorded here, not its domain or code.
        add("disconnected " + nameOf(p) + (error ? " with error" : ""));
    }
    void nameUpdated(const BlePeripheralHandle& p) override { add("name " + nameOf(p)); }
    void servicesChanged(const BlePeripheralHandle&, std::vector<BleService>) override { add("services changed"); }
    void discoveredServices(const BlePeripheralHandle& p, Failure error) override {
        // The count comes from the peripheral's current services, not from the callback's
        // arguments.
        add("services " + std::to_string(p->services().size()) + errorText(error));
    }
    void discoveredCharacteristics(const BlePeripheralHandle&, const BleService&, std::vector<BleCharacteristic> found,
                                   Failure error) override {
        // Replaced on each discovery, so it holds only the latest batch.
        characteristics = found;
        add("characteristics " + std::to_string(found.size()) + errorText(error));
    }
    void wroteValue(const BlePeripheralHandle&, const BleCharacteristic&, BleWriteId id, Failure error) override {
        // A write shows its id, then either ok or the error's domain and code, e.g. "wrote 2 att
        // 224".
        add("wrote " + std::to_string(id.value) + (error ? errorText(error) : " ok"));
    }
    void valueUpdated(const BlePeripheralHandle&, const BleCharacteristic&, std::vector<std::uint8_t> value,
                      Failure error) override {
        // Bytes print as upper-case hex separated by spaces.
        add("value " + VelmorandCore::hexText(value, VelmorandCore::HexCase::upper, " ") + errorText(error));
    }

    std::size_t count(const std::string& line) const {
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    std::size_t countStarting(const std::string& prefix) const {
        // rfind starting at position 0 can only match at the start, so this counts lines that
        // begin with prefix.
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }

    std::vector<std::string> lines;
    BlePeripheralHandle last;                        // the last one discovered
    std::vector<BleCharacteristic> characteristics;  // the last ones discovered

private:
    // A peripheral without a name shows as "?".
    static std::string nameOf(const BlePeripheralHandle& p) { return p->name().value_or("?"); }
    static std::string errorText(const Failure& error) {
        // No failure adds nothing, so successful lines have no suffix.
        if (!error) return "";
        return " " + error->domain + " " + std::to_string(error->code);
    }
    void add(std::string line) { lines.push_back(std::move(line)); }

    BleCentral& central_;
};

}  // namespace Velmorand::test
