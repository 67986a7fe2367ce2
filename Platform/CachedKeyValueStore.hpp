#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/MainLoop.hpp"
#include "Platform/Result.hpp"
#include "Platform/SystemLog.hpp"
#include "VelmorandCore/support/KeyValueStore.hpp"

namespace Velmorand {

// What every backend of the user-defaults store shares: the values live in memory and each
// change writes them all out. A write that fails keeps the values, is logged once and is tried
// again on the next change and after `retryDelay`, until one succeeds.
class CachedKeyValueStore : public VelmorandCore::KeyValueStore {
public:
    using Values = std::map<std::string, std::string, std::less<>>;
    static constexpr VelmorandCore::Seconds standardRetryDelay{10};

    ~CachedKeyValueStore() override;
    CachedKeyValueStore(const CachedKeyValueStore&) = delete;
    CachedKeyValueStore& operator=(const CachedKeyValueStore&) = delete;

    std::optional<std::string> data(std::string_view key) const override;
    void setData(std::string_view key, std::string bytes) override;
    void remove(std::string_view key) override;

    // While held, changes stay in memory; the last release writes them out at once, if any
    // came, so a run of changes costs one write. Holds nest.
    void holdWrites();
    void releaseWrites();

protected:
    CachedKeyValueStore(Values loaded, MainLoop& loop, SystemLog& log, VelmorandCore::Seconds retryDelay);

    // Writes all values out; `change` says what changed, for a backend that tells of it.
    virtual Failure persist(const Values& values, std::string_view change) = 0;
    // Where the values go, for the log.
    virtual std::string place() const = 0;

private:
    void save(std::string_view change);

    Values values_;
    MainLoop& loop_;
    SystemLog& log_;
    VelmorandCore::Seconds retryDelay_;
    std::optional<TimerId> retry_;
    bool failing_ = false;
    int holds_ = 0;
    std::size_t heldChanges_ = 0;
    std::string lastHeldChange_;
};

// "key = bytes", the bytes cut short and anything unprintable written as \xNN: for logs of changes.
std::string describeChange(std::string_view key, std::string_view bytes);

}  // namespace Velmorand
