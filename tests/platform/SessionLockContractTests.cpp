/*
 * Runs one contract for the session lock against a simulated session and a Linux session driven
 * through a fake logind. SessionLockWorld gives each backend its loop and lets the user lock and
 * unlock at the desktop; the factory's flag decides whether a login session exists. The fixture's
 * start builds the world, skips when the Linux fake cannot run, and subscribes to notices, so
 * every test calls it first. The tests check that locking answers later with one notice and sets
 * the flag, that user changes arrive as notices in order, that repeats are passed on, and that
 * locking without a session fails with ESRCH.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/sim/SimSessionLock.hpp"
#include "common/MissingFake.hpp"
#include "platform/FakeLogind.hpp"
#include "platform/PortWorld.hpp"
#include "platform/QtWait.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using VelmorandCore::Seconds;

namespace {

// One session backend with the world around it: its loop, and the user at the desktop's locker.
class SessionLockWorld {
public:
    virtual ~SessionLockWorld() = default;
    // Why this world cannot run here; none when it can.
    virtual std::optional<std::string> unavailable() const { return std::nullopt; }
    virtual SessionLock& session() = 0;
    virtual bool runUntil(const std::function<bool()>& done) = 0;
    // Runs the loop a while, to show that nothing more comes.
    virtual void settle() = 0;
    virtual void userLocks() = 0;
    virtual void userUnlocks() = 0;
};

// `withSession` false: the user has no login session to lock.
using WorldFactory = std::unique_ptr<SessionLockWorld> (*)(bool withSession);

class SimSessionLockWorld final : public SessionLockWorld {
public:
    explicit SimSessionLockWorld(bool withSession) {
        // Without a session, the sim fails locking with the error the contract expects from both
        // backends.
        if (!withSession) session_.setSessionLockFailure(SystemError{ESRCH, "no login session"});
    }
    SessionLock& session() override { return session_; }
    bool runUntil(const std::function<bool()>& done) override { return runSimUntil(world_, done); }
    void settle() override { world_.runFor(Seconds(5)); }
    void userLocks() override { session_.userLocks(); }
    void userUnlocks() override { session_.userUnlocks(); }

private:
    SimWorld world_;
    SimSessionLock session_{world_};
};

class LinuxSessionLockWorld final : public SessionLockWorld {
public:
    explicit LinuxSessionLockWorld(bool withSession) {
        // When the fake cannot run, nothing is set up and session_ stays null; start skips the
        // test before session() is used.
        if (scene_.unavailable()) return;
        if (withSession) {
            path_ = scene_.logind.addSession(QStringLiteral("c1"));
            // The fake locker answers lock requests for session "c1", which is what lets
            // lockSessionNow end in a locked notice.
            scene_.logind.lockerAnswersLock(path_);
        }
        // Without a session, the backend is started with no session id.
        session_ = scene_.start({.sessionId = withSession ? "c1" : ""});
    }
    std::optional<std::string> unavailable() const override { return scene_.unavailable(); }
    SessionLock& session() override { return *session_; }
    bool runUntil(const std::function<bool()>& done) override { return runQtUntil(done); }
    // 300 ms of real time to show that nothing further arrives.
    void settle() override { runQtFor(std::chrono::milliseconds(300)); }
    // The user's own lock is modelled as logind's locked hint changing on the session.
    void userLocks() override { scene_.logind.setLockedHint(path_, true); }
    void userUnlocks() override { scene_.logind.setLockedHint(path_, false); }

private:
    LogindScene scene_;
    QString path_;
    std::unique_ptr<LogindSessionLock> session_;
};

std::unique_ptr<SessionLockWorld> makeSimWorld(bool withSession) {
    return std::make_unique<SimSessionLockWorld>(withSession);
}
std::unique_ptr<SessionLockWorld> makeLinuxWorld(bool withSession) {
    return std::make_unique<LinuxSessionLockWorld>(withSession);
}

class SessionLockContract : public ::testing::TestWithParam<WorldFactory> {
protected:
    // The test returns at once when this skipped it.
    void start(bool withSession) {
        world = GetParam()(withSession);
        if (world->unavailable()) SKIP_WITHOUT_FAKE() << *world->unavailable();
        // Subscribing only after the availability check keeps session() off a world that has no
        // session object.
        subscription = world->session().subscribe([this](SessionNotice notice) { notices.push_back(notice); });
    }

    std::unique_ptr<SessionLockWorld> world;
    std::vector<SessionNotice> notices;
    VelmorandCore::Subscription subscription;
};

using Notices = std::vector<SessionNotice>;

TEST_P(SessionLockContract, LockingNowGivesOneLockedNoticeAndTheFlag) {
    start(true);
    if (IsSkipped()) return;
    EXPECT_FALSE(world->session().isLocked());
    std::optional<Failure> answer;
    world->session().lockSessionNow([&](Failure failure) { answer = failure; });
    EXPECT_FALSE(answer.has_value()) << "answered inside the call";
    // Waits for both the answer and the notice, since they may arrive in either order.
    ASSERT_TRUE(world->runUntil([&] { return answer.has_value() && !notices.empty(); }));
    // No failure means the lock succeeded.
    EXPECT_EQ(*answer, std::nullopt);
    // Settling first makes sure that exactly one notice came, not a late second one.
    world->settle();
    EXPECT_EQ(notices, Notices{SessionNotice::locked});
    EXPECT_TRUE(world->session().isLocked());
}

TEST_P(SessionLockContract, TheUserUnlockingGivesAnUnlockedNotice) {
    start(true);
    if (IsSkipped()) return;
    world->userLocks();
    // The first notice must come before the user unlocks, so the flag can be checked while locked.
    ASSERT_TRUE(world->runUntil([&] { return notices.size() == 1; }));
    EXPECT_TRUE(world->session().isLocked());
    world->userUnlocks();
    ASSERT_TRUE(world->runUntil([&] { return notices.size() == 2; }));
    EXPECT_EQ(notices, (Notices{SessionNotice::locked, SessionNotice::unlocked}));
    EXPECT_FALSE(world->session().isLocked());
}

TEST_P(SessionLockContract, RepeatedNoticesArePassedOnInOrder) {
    start(true);
    if (IsSkipped()) return;
    world->userLocks();
    world->userLocks();
    world->userUnlocks();
    // Two user locks in a row must give two locked notices; the backend does not drop the repeat.
    ASSERT_TRUE(world->runUntil([&] { return notices.size() == 3; }));
    world->settle();
    EXPECT_EQ(notices, (Notices{SessionNotice::locked, SessionNotice::locked, SessionNotice::unlocked}));
}

TEST_P(SessionLockContract, WithoutASessionLockingSaysWhyAndNothingLocks) {
    start(false);
    if (IsSkipped()) return;
    std::optional<Failure> answer;
    world->session().lockSessionNow([&](Failure failure) { answer = failure; });
    EXPECT_FALSE(answer.has_value()) << "answered inside the call";
    ASSERT_TRUE(world->runUntil([&] { return answer.has_value(); }));
    // The failure must carry ESRCH and the same text on both backends.
    EXPECT_EQ(*answer, (Failure{SystemError{ESRCH, "no login session"}}));
    world->settle();
    // A failed lock gives no notice and leaves the flag clear.
    EXPECT_TRUE(notices.empty());
    EXPECT_FALSE(world->session().isLocked());
}

INSTANTIATE_FOR_SIM_AND_LINUX(SessionLockContract, makeSimWorld, makeLinuxWorld);

}  // namespace
