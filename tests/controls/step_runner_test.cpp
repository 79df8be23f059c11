#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <stdexcept>

#include "common/failure.h"
#include "controls/step_runner.h"
#include "support/expected_texts.h"
#include "support/fake_host.h"

namespace {

const QString Prefix = QStringLiteral("Ocurrió un error: ");

// A statement that fails `failures` times, then succeeds.
struct Flaky
{
    int failures;
    std::int32_t number;
    std::string description;
    int calls = 0;

    void operator()()
    {
        ++calls;
        if (calls <= failures)
            throw tolvex::Failure(number, description);
    }
};

struct StepCase
{
    const char *name;
    int failures;                 // times the statement fails before it succeeds
    QList<int> replies;           // the user's answers, in order
    bool expectedResult;          // step()'s result
    bool expectedAborted;
    int expectedCalls;            // times the statement ran
    qint32 expectedResp;          // last reply stored (0: no dialog)
    int expectedDialogs;
};

void PrintTo(const StepCase &c, std::ostream *os)
{
    *os << c.name;
}

class StepTable : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepTable, RepliesDecideWhatFollows)
{
    const StepCase &c = GetParam();
    FakeHost host;
    host.replies = c.replies;
    qint32 resp = 0;
    StepRunner runner(host, Prefix, resp);
    Flaky statement{c.failures, tolvex::errors::KeyNotUnique, "La clave no es única en la colección"};

    const bool result = runner.step([&] { statement(); });

    EXPECT_EQ(result, c.expectedResult);
    EXPECT_EQ(runner.aborted(), c.expectedAborted);
    EXPECT_EQ(statement.calls, c.expectedCalls);
    EXPECT_EQ(resp, c.expectedResp);
    ASSERT_EQ(host.messages.size(), c.expectedDialogs);
    for (const FakeHost::Message &m : host.messages) {
        EXPECT_EQ(m.prompt, QStringLiteral("Ocurrió un error: La clave no es única en la colección"));
        EXPECT_EQ(m.title, QStringLiteral("Error No. 35602"));
        EXPECT_EQ(m.style, expected::ErrorBoxStyle);
    }
}

INSTANTIATE_TEST_SUITE_P(
    StepRunner, StepTable,
    ::testing::Values(
        StepCase{"NoFailureNoDialog", 0, {}, true, false, 1, 0, 0},
        StepCase{"RetryThenSuccess", 1, {Host::Retry}, true, false, 2, Host::Retry, 1},
        StepCase{"RetryTwiceThenIgnore", 5, {Host::Retry, Host::Retry, Host::Ignore}, true, false, 3, Host::Ignore, 3},
        StepCase{"AbortStops", 1, {Host::Abort}, false, true, 1, Host::Abort, 1},
        StepCase{"RetryThenAbort", 3, {Host::Retry, Host::Abort}, false, true, 2, Host::Abort, 2},
        StepCase{"UnknownReplyCountsAsAbort", 1, {Host::Ok}, false, true, 1, Host::Ok, 1}),
    [](const ::testing::TestParamInfo<StepCase> &info) { return std::string(info.param.name); });

TEST(StepRunner, IgnoredFailingTestEntersTheBranch)
{
    FakeHost host;
    host.replies = {Host::Ignore};
    qint32 resp = 0;
    StepRunner runner(host, Prefix, resp);
    bool outcome = false;

    ASSERT_TRUE(runner.test([]() -> bool { throw tolvex::Failure(3021, "No hay registro actual"); }, outcome));
    EXPECT_TRUE(outcome);
    EXPECT_FALSE(runner.aborted());
    EXPECT_EQ(resp, Host::Ignore);
}

TEST(StepRunner, TestReportsTheConditionAndRetries)
{
    FakeHost host;
    host.replies = {Host::Retry};
    qint32 resp = 0;
    StepRunner runner(host, Prefix, resp);
    int calls = 0;
    bool outcome = true;

    ASSERT_TRUE(runner.test([&] {
        if (++calls == 1)
            throw tolvex::Failure(3021, "No hay registro actual");
        return false;
    }, outcome));
    EXPECT_FALSE(outcome);   // the retried condition's own answer
    EXPECT_EQ(calls, 2);

    // Abort on a failing test leaves, whatever the outcome held before.
    host.replies = {Host::Abort};
    EXPECT_FALSE(runner.test([]() -> bool { throw tolvex::Failure(3021, "No hay registro actual"); }, outcome));
    EXPECT_TRUE(runner.aborted());
}

TEST(StepRunner, ExceptionsBecomeNumberAndDescription)
{
    struct Case
    {
        std::function<void()> statement;
        QString prompt;
        QString title;
    };
    const QList<Case> cases = {
        {[] { throw tolvex::Failure(tolvex::errors::ProviderFailure, "Error no especificado"); },
         QStringLiteral("Ocurrió un error: Error no especificado"), QStringLiteral("Error No. -2147467259")},
        {[] { throw tolvex::Failure(tolvex::errors::NoSuchTable, "No se encuentra la tabla «Índice»"); },
         QStringLiteral("Ocurrió un error: No se encuentra la tabla «Índice»"), QStringLiteral("Error No. -2147217865")},
        {[] { throw std::bad_alloc(); },
         QStringLiteral("Ocurrió un error: Memoria insuficiente"), QStringLiteral("Error No. 7")},
        {[] { throw std::out_of_range("vector::at"); },
         QStringLiteral("Ocurrió un error: Llamada a procedimiento o argumento no válidos: vector::at"),
         QStringLiteral("Error No. 5")},
        {[] { throw 42; },
         QStringLiteral("Ocurrió un error: Llamada a procedimiento o argumento no válidos"), QStringLiteral("Error No. 5")},
    };
    for (const Case &c : cases) {
        FakeHost host;
        host.replies = {Host::Ignore};
        qint32 resp = 0;
        StepRunner runner(host, Prefix, resp);
        EXPECT_TRUE(runner.step(c.statement));
        ASSERT_EQ(host.messages.size(), 1);
        EXPECT_EQ(host.messages[0].prompt, c.prompt);
        EXPECT_EQ(host.messages[0].title, c.title);
    }
}

TEST(StepRunner, RoutineRunsOnAfterIgnoreAndStopsAfterAbort)
{
    FakeHost host;
    host.replies = {Host::Ignore, Host::Abort};
    qint32 resp = 0;
    StepRunner runner(host, QStringLiteral("Carga: "), resp);
    QStringList trace;

    auto routine = [&] {
        if (!runner.step([&] { trace << QStringLiteral("a"); throw tolvex::Failure(13, "No coinciden los tipos"); }))
            return;
        if (!runner.step([&] { trace << QStringLiteral("b"); }))
            return;
        if (!runner.step([&] { trace << QStringLiteral("c"); throw tolvex::Failure(13, "No coinciden los tipos"); }))
            return;
        trace << QStringLiteral("unreachable");
    };
    routine();

    EXPECT_EQ(trace, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(runner.aborted());
    EXPECT_EQ(resp, Host::Abort);
    EXPECT_EQ(host.messages[0].title, QStringLiteral("Error No. 13"));
}

} // namespace
