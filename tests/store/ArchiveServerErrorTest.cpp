// A connection to the lab server that fails says which of the usual faults it is: the address, the
// login or the database; against a real server of the test's own, and from the client library's
// messages that a test cannot provoke here (TCP, passwords, pg_hba.conf).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "store/ArchiveStore.h"
#include "store/ServerErrors.h"
#include "support/EditionScope.h"
#include "support/PgServer.h"

namespace {

TEST(ServerFaultTest, TheClientLibrarysMessagesAreToldApart) {
    const struct Case {
        const char* text;
        ServerFault fault;
    } cases[] = {
        {"connection to server on socket \"/tmp/x/.s.PGSQL.5432\" failed: No such file or directory\n\tIs "
         "the "
         "server running locally and accepting connections on that socket?",
         ServerFault::Unreachable},
        {"connection to server at \"10.0.0.5\", port 5432 failed: Connection refused",
         ServerFault::Unreachable},
        {"could not translate host name \"labdb\" to address: Name or service not known",
         ServerFault::Unreachable},
        {"connection to server at \"10.0.0.5\", port 5432 failed: timeout expired", ServerFault::Unreachable},
        {"connection to server on socket \"/run/postgresql/.s.PGSQL.5432\" failed: FATAL:  role \"lab\" does "
         "not "
         "exist",
         ServerFault::LoginRefused},
        {"connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  password authentication failed for "
         "user "
         "\"lab\"",
         ServerFault::LoginRefused},
        {"connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  no pg_hba.conf entry for host "
         "\"10.0.0.9\", user \"lab\", database \"zorva\", no encryption",
         ServerFault::LoginRefused},
        {"connection to server at \"10.0.0.5\", port 5432 failed: fe_sendauth: no password supplied",
         ServerFault::LoginRefused},
        {"connection to server on socket \"/run/postgresql/.s.PGSQL.5432\" failed: FATAL:  database "
         "\"zorva\" does "
         "not exist",
         ServerFault::NoDatabase},
        {"connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  sorry, too many clients already",
         ServerFault::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyServerFault(QString::fromUtf8(c.text)), c.fault) << c.text;
}

class ArchiveServerErrorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<PgServer>();
        if (!server_->Start(&why_) || !server_->CreateDatabase("lab")) server_.reset();
    }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (!server_) GTEST_SKIP() << why_;
    }

    static inline std::unique_ptr<PgServer> server_;
    static inline std::string why_;
};

TEST_F(ArchiveServerErrorTest, AFailedConnectionNamesTheFaultAndTheLocationButNeverThePassword) {
    EditionScope english(Edition::English);
    const std::string password = "Tr0ub4dor-secret";
    const std::string folder = server_->Folder();
    const struct Case {
        std::string url;
        ArchiveError error;
        const char* says;
    } cases[] = {
        {"postgresql://zorva:" + password + "@/lab?host=" + folder + "/nowhere",
         ArchiveError::ServerUnreachable, "Cannot reach the archive's server"},
        {"postgresql://nobody:" + password + "@/lab?host=" + folder, ArchiveError::LoginRefused,
         "refused the login"},
        {"postgresql://zorva:" + password + "@/nodb?host=" + folder, ArchiveError::NoDatabase,
         "has no database of the name"},
    };
    for (const Case& c : cases) {
        ArchiveLocation location;
        ASSERT_TRUE(ArchiveLocation::Parse(QString::fromStdString(c.url), &location)) << c.url;
        ArchiveStore store;
        const ArchiveStatus status = store.Open(location);
        const std::string message = status.message.toStdString();
        EXPECT_EQ(status.error, c.error) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_NE(message.find(location.Display().toStdString()), std::string::npos) << message;
        EXPECT_EQ(message.find(password), std::string::npos) << message;
        EXPECT_FALSE(store.IsOpen());
    }
    // The same location with the right database opens.
    ArchiveLocation good;
    ASSERT_TRUE(ArchiveLocation::Parse(QString::fromStdString(server_->Url("lab")), &good));
    ArchiveStore store;
    EXPECT_TRUE(store.Open(good).Ok());
}

}  // namespace
