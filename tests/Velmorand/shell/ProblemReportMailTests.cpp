#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/sim/SimReportFiles.hpp"
#include "Velmorand/link/ScannerWorld.hpp"
#include "Velmorand/shell/ProblemReportMail.hpp"
#include "Velmorand/shell/ProblemReportRow.hpp"
#include "Velmorand/shell/ReportComputer.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using VelmorandCore::ReportEffect;
using VelmorandCore::ReportPacket;
using VelmorandCore::Seconds;

namespace {

TEST(ProblemReportMail, WithoutAConnectionTheReportIsFiledAtOnce) {
    ReportComputer computer(std::nullopt);
    computer.mail->start();

    EXPECT_EQ(computer.events(),
              (std::vector<std::string>{"problem report: asked for", "problem report: opening the email"}));
    EXPECT_EQ(computer.fieldsOf("problem report: opening the email"), (Diagnostics::Fields{{"iPhoneHalf", "no"}}));
    // The earlier run's report went at launch; only the new one and the stranger's file are there.
    const auto names = computer.fileNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "notes.txt");
    EXPECT_TRUE(names[1].starts_with("velmorand-report-")) << names[1];
    EXPECT_NE(names[1], "velmorand-report-2024-05-06-1403.txt");
    ASSERT_EQ(computer.filed.size(), 1u);
    const auto& report = computer.filed[0];
    EXPECT_EQ(report.path, std::string(SimReportFiles::folder) + "/" + names[1]);
    EXPECT_EQ(report.text, computer.files.files().at(names[1]));
    EXPECT_NE(report.text.find("App build: 214"), std::string::npos);
    EXPECT_EQ(report.subject, "Velmorand problem report (Mac 214, iPhone ?)");
    EXPECT_EQ(report.versions, "Mac 214");
    EXPECT_FALSE(computer.mail->isGathering().value());

    computer.mail->cancel();  // nothing is gathered any more
    EXPECT_EQ(computer.events().size(), 2u);
}

TEST(ProblemReportMail, AfterACancelTheFinishedExchangeFilesNothing) {
    ReportComputer computer;
    auto& mail = *computer.mail;
    mail.start();
    mail.start();  // already gathering
    computer.world.runFor(Seconds(1));
    EXPECT_TRUE(mail.isGathering().value());

    mail.cancel();
    mail.handle(
        {ReportEffect::finished(VelmorandCore::ReportOutcome::without(VelmorandCore::ReportMissing::notConnected()))});
    computer.world.runFor(Seconds(1));

    EXPECT_EQ(computer.events(),
              (std::vector<std::string>{"problem report: asked for", "problem report: cancelled",
                                        "problem report: the transfer ended, dropping the chunks still queued",
                                        "problem report: the transfer ended, dropping the chunks still queued"}));
    EXPECT_FALSE(mail.isGathering().value());
    EXPECT_EQ(computer.fileNames(), std::vector<std::string>{"notes.txt"});
    EXPECT_TRUE(computer.filed.empty());
    const auto packets = computer.packetsToPhone();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<ReportPacket::Request>(packets[0].body));
    EXPECT_TRUE(std::holds_alternative<ReportPacket::Cancel>(packets[1].body));
}

TEST(ProblemReportMail, TheFirstRequestIdIsNeverZero) {
    struct Case {
        std::uint64_t word;
        std::uint32_t id;
    };
    // The draw is 0 to 2^32 - 2, plus one.
    for (const auto& c : {Case{4294967294u, 4294967295u}, Case{4294967295u, 1u}}) {
        SCOPED_TRACE(c.word);
        FixedRandom random{c.word};
        ReportComputer computer(SimPhone::Script{}, &random);
        computer.mail->start();
        computer.world.runFor(Seconds(1));
        const auto packets = computer.packetsToPhone();
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0].id, c.id);
    }
}

TEST(ProblemReportMail, ThePhoneGetsThisHalfInChunksOfWhatOneWriteCarriesUnaskedByTheUser) {
    struct Case {
        std::size_t maxWriteLength;
        std::string chunkBytes;
    };
    for (const auto& c : {Case{182, "174"}, Case{8, "0"}}) {
        SCOPED_TRACE(c.maxWriteLength);
        ReportComputer computer(SimPhone::Script{.maxWriteLength = c.maxWriteLength});
        computer.mail->receive(ReportPacket{7, ReportPacket::Request{}});
        computer.world.runFor(Seconds(2));

        // A half that cannot go out in chunks of 0 ends the transfer after this.
        const auto events = computer.events();
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[0], "problem report: the iPhone asked for this Mac's half");
        EXPECT_EQ(events[1], "problem report: sending this Mac's half");
        const auto packets = computer.packetsToPhone();
        ASSERT_FALSE(packets.empty());
        EXPECT_EQ(computer.fieldsOf("problem report: sending this Mac's half"),
                  (Diagnostics::Fields{{"packets", std::to_string(packets.size())}, {"chunkBytes", c.chunkBytes}}));
        for (const auto& packet : packets) EXPECT_EQ(packet.id, 7u);
        EXPECT_FALSE(computer.mail->isGathering().value());
        EXPECT_TRUE(computer.filed.empty());
    }
}

TEST(ProblemReportMail, NoPacketGoesToAPhoneThatDoesNotSpeakTheExchange) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> presenceValue;
    };
    for (const auto& c : {Case{"hello of version 9", {0x01, 9, 0}}, Case{"no hello", {}}}) {
        SCOPED_TRACE(c.name);
        ReportComputer computer(SimPhone::Script{.presenceValue = c.presenceValue});
        computer.mail->receive(ReportPacket{7, ReportPacket::Request{}});
        computer.world.runFor(Seconds(2));
        EXPECT_TRUE(computer.packetsToPhone().empty());
    }
}

TEST(ProblemReportMail, TheLinkEndingFinishesTheReportWithoutThePhonesHalf) {
    ReportComputer computer;
    computer.mail->start();
    computer.world.runFor(Seconds(1));
    computer.scanner->onReportLinkEnded();

    EXPECT_EQ(computer.events(),
              (std::vector<std::string>{"problem report: asked for",
                                        "problem report: the transfer ended, dropping the chunks still queued",
                                        "problem report: opening the email"}));
    EXPECT_EQ(computer.fieldsOf("problem report: opening the email"), (Diagnostics::Fields{{"iPhoneHalf", "no"}}));
    EXPECT_EQ(computer.filed.size(), 1u);
}

TEST(ProblemReportMail, AFileThatCannotBeWrittenIsOnlyLogged) {
    ReportComputer computer(std::nullopt);
    computer.files.fail(SystemError::fromErrno(ENOSPC));
    computer.mail->start();
    EXPECT_EQ(computer.events().back(), "problem report: could not write the file");
    EXPECT_TRUE(computer.filed.empty());
    EXPECT_FALSE(computer.mail->isGathering().value());
}

TEST(ProblemReportMail, TheAppsSecondRunsFirstAndNothingRunsOnceTheDriverIsGone) {
    ReportComputer computer;
    computer.mail->start();
    computer.world.runFor(Seconds(1));
    computer.calls.clear();
    // A request the phone never answers times out on the driver's ticks.
    computer.world.runFor(Seconds(60));
    EXPECT_FALSE(computer.calls.empty());
    EXPECT_FALSE(computer.mail->isGathering().value());
    EXPECT_EQ(computer.filed.size(), 1u);

    computer.mail.reset();
    computer.calls.clear();
    computer.scanner->onSecond();
    computer.scanner->onReportLinkEnded();
    computer.scanner->onReportPacket(ReportPacket{1, ReportPacket::Cancel{}});
    EXPECT_EQ(computer.calls, std::vector<std::string>{"app's second"});
}

}  // namespace

TEST(ProblemReportRow, StartsAndCancelsTheReportAndNamesTheMailboxOnce) {
    ReportComputer computer;
    ProblemReportRow row(*computer.mail);
    row.emailReport();
    computer.world.runFor(Seconds(1));
    EXPECT_TRUE(row.isGathering().value());
    row.cancel();
    EXPECT_FALSE(row.isGathering().value());
    EXPECT_EQ(computer.diagnostics.withEvent("problem report: asked for").size(), 1U);
    EXPECT_EQ(computer.diagnostics.withEvent("problem report: cancelled").size(), 1U);

    EXPECT_EQ(ProblemReportRow::texts("help%@velmorand.example").caption,
              "Opens an email to help%@velmorand.example with a technical report attached. Nothing is sent until you "
              "press Send.");
}
