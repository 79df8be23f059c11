/*
 * Tests StepRunner, which runs a routine body through run() and wraps each statement in step() and
 * each condition in test(). When one of these throws, the runner shows an error dialog through the
 * host and acts on the reply: Retry runs it again, Ignore moves past it, and Abort or any other
 * reply ends the body. FakeHost hands out replies in order, or its defaultReply, and records each
 * dialog's prompt, title and style. The shared resp variable keeps the last reply given. RowLoop
 * tests check that loops over rows whose test and advance both fail still end, and ObjectVar tests
 * check that using an object holding Nothing fails with error 91.
 */
#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <ostream>
#include <stdexcept>

#include "common/failure.h"
#include "common/object_var.h"
#include "controls/step_runner.h"
#include "support/expected_texts.h"
#include "support/fake_host.h"

using namespace tolvex;

namespace {

// Every expected prompt is this prefix followed by the failure's description, so a change here
// must be matched in the literal prompts below.
const QString Prefix = QStringLiteral("Ocurrió un error: ");

// A statement that fails `failures` times, then succeeds.
struct Flaky
{
    int failures;
    std::int32_t number;
    std::string description;
    // Counts every call, the successful one included, so with failures = 2 a statement that
    // finally succeeds reports 3 calls.
    int calls = 0;

    void operator()()
    {
        ++calls;
        if (calls <= failures)
            throw tolvex::Failure(number, description);
    }
};

// In each row, expectedDialogs equals the number of replies listed, because each reply answers
// exactly one dialog.
struct StepCase
{
    const char *name;
    int failures;          // times the statement fails before it succeeds
    QList<int> replies;    // the user's answers, in order
    bool expectedGoesOn;   // the body goes on after the step
    bool expectedAborted;
    int expectedCalls;     // times the statement ran
    qint32 expectedResp;   // last reply stored (0: no dialog)
    int expectedDialogs;
};

// gtest calls this to print a parameter, so a failing row shows its name instead of raw bytes.
void PrintTo(const StepCase &c, std::ostream *os)
{
    *os << c.name;
}

class StepTable : public ::testing::TestWithParam<StepCase>
{
};

// RetryTwiceThenIgnore traced: the statement fails five times; Retry, Retry rerun it (calls 2 and
// 3), each run fails again, then Ignore skips it. That gives 3 calls, 3 dialogs and resp = Ignore,
// and the body still goes on.
TEST_P(StepTable, RepliesDecideWhatFollows)
{
    const StepCase &c = GetParam();
    FakeHost host;
    host.replies = c.replies;
    qint32 resp = 0;
    StepRunner runner(host, Prefix, resp);
    Flaky statement{c.failures, tolvex::errors::KeyNotUnique, "La clave no es única en la colección"};

    bool wentOn = false;
    runner.run([&] {
        // wentOn is set only if step returns normally, so it shows whether the reply let the body
        // continue.
        runner.step([&] { statement(); });
        wentOn = true;
    });

    EXPECT_EQ(wentOn, c.expectedGoesOn);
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

// In UnknownReplyCountsAsAbort, Ok is none of Retry, Ignore or Abort, yet the body stops as it
// does on Abort, while resp still records Ok.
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

// Ignore on a failing test() makes it return true, so a branch guarded by that condition is
// entered.
TEST(StepRunner, IgnoredFailingTestEntersTheBranch)
{
    FakeHost host;
    host.replies = {Host::Ignore};
    qint32 resp = 0;
    StepRunner runner(host, Prefix, resp);
    bool outcome = false;

    runner.run([&] { outcome = runner.test([]() -> bool { throw tolvex::Failure(3021, "No hay registro actual"); }); });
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

    runner.run([&] {
        outcome = runner.test([&] {
            if (++calls == 1)
                throw tolvex::Failure(3021, "No hay registro actual");
            return false;
        });
    });
    // After Retry the condition runs again and returns false; test() passes that answer on.
    EXPECT_FALSE(outcome);   // the retried condition's own answer
    EXPECT_EQ(calls, 2);

    // Abort on a failing test leaves, whatever the outcome held before.
    host.replies = {Host::Abort};
    bool wentOn = false;
    runner.run([&] {
        outcome = runner.test([]() -> bool { throw tolvex::Failure(3021, "No hay registro actual"); });
        wentOn = true;
    });
    EXPECT_FALSE(wentOn);
    // The assignment never completes because Abort leaves the body, so outcome keeps the false it
    // got in the first run.
    EXPECT_FALSE(outcome);
    EXPECT_TRUE(runner.aborted());
}

// A Failure keeps its own number and description. std::bad_alloc is expected to show as number 7
// with its own text. std::out_of_range shows as 5, with what() added after a colon. A thrown
// non-exception value also shows as 5, with no suffix.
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
         QStringLiteral("Ocurrió un error: No se encuentra la tabla «Índice»"),
         QStringLiteral("Error No. -2147217865")},
        {[] { throw std::bad_alloc(); }, QStringLiteral("Ocurrió un error: Memoria insuficiente"),
         QStringLiteral("Error No. 7")},
        {[] { throw std::out_of_range("vector::at"); },
         QStringLiteral("Ocurrió un error: Llamada a procedimiento o argumento no válidos: vector::at"),
         QStringLiteral("Error No. 5")},
        {[] { throw 42; }, QStringLiteral("Ocurrió un error: Llamada a procedimiento o argumento no válidos"),
         QStringLiteral("Error No. 5")},
    };
    for (const Case &c : cases) {
        FakeHost host;
        host.replies = {Host::Ignore};
        qint32 resp = 0;
        StepRunner runner(host, Prefix, resp);
        bool wentOn = false;
        runner.run([&] {
            runner.step(c.statement);
            wentOn = true;
        });
        EXPECT_TRUE(wentOn);
        ASSERT_EQ(host.messages.size(), 1);
        EXPECT_EQ(host.messages[0].prompt, c.prompt);
        EXPECT_EQ(host.messages[0].title, c.title);
    }
}

// Replies are used in order: the first failing step gets Ignore, the second step does not fail and
// takes no reply, and the third gets Abort. The body therefore ends before "unreachable".
TEST(StepRunner, RoutineRunsOnAfterIgnoreAndStopsAfterAbort)
{
    FakeHost host;
    host.replies = {Host::Ignore, Host::Abort};
    qint32 resp = 0;
    StepRunner runner(host, QStringLiteral("Carga: "), resp);
    QStringList trace;

    runner.run([&] {
        runner.step([&] {
            trace << QStringLiteral("a");
            throw tolvex::Failure(13, "No coinciden los tipos");
        });
        runner.step([&] { trace << QStringLiteral("b"); });
        runner.step([&] {
            trace << QStringLiteral("c");
            throw tolvex::Failure(13, "No coinciden los tipos");
        });
        trace << QStringLiteral("unreachable");
    });

    EXPECT_EQ(trace, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(runner.aborted());
    EXPECT_EQ(resp, Host::Abort);
    // The first dialog's title carries the number of the first failure.
    EXPECT_EQ(host.messages[0].title, QStringLiteral("Error No. 13"));
}

// A host that notes, at each dialog, whether an exception is being handled.
class HandlerWatchingHost : public FakeHost
{
public:
    int msgBox(const QString &prompt, int style, const QString &title) override
    {
        // std::current_exception is non-null only while a handler is active, so false means the
        // dialog was shown after the catch block was left.
        insideHandler.append(std::current_exception() != nullptr);
        return FakeHost::msgBox(prompt, style, title);
    }
    QList<bool> insideHandler;
};

TEST(StepRunner, DialogRunsOutsideAnyHandler)
{
    HandlerWatchingHost host;
    // The step fails, gets Retry, fails again and gets Ignore: two dialogs. The test() then fails
    // and gets Abort: the third.
    host.replies = {Host::Retry, Host::Ignore, Host::Abort};
    qint32 resp = 0;
    StepRunner runner(host, Prefix, resp);

    runner.run([&] {
        runner.step([] { throw tolvex::Failure(13, "No coinciden los tipos"); });
        (void)runner.test([]() -> bool { throw std::runtime_error("x"); });
    });

    EXPECT_EQ(host.insideHandler, (QList<bool>{false, false, false}));
    EXPECT_TRUE(runner.aborted());
}

// A routine run by an event served while another yields has a runner of its
// own: its Abort ends its body only, wherever the event arrives.
TEST(StepRunner, InnerAbortLeavesTheOuterRunGoing)
{
    const auto failing = [] { throw tolvex::Failure(35602, "La clave no es única en la colección"); };
    struct Case
    {
        const char *name;
        bool insideOuterStep;   // served while an outer statement runs (a query opening)
    };
    // Both paths must behave the same: the inner runner's Abort must not reach outer.step as a
    // failure, or a second dialog would appear and the outer body would stop.
    for (const Case c : {Case{"between statements", false}, Case{"inside a statement", true}}) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        host.replies = {Host::Abort};
        qint32 resp = 0;
        StepRunner outer(host, QStringLiteral("Carga: "), resp);
        QStringList trace;

        const auto click = [&] {
            // Both runners write to the same resp, just as they share the host.
            StepRunner inner(host, QStringLiteral("Lista: "), resp);
            inner.run([&] {
                inner.step(failing);
                trace << QStringLiteral("inner after abort");
            });
            EXPECT_TRUE(inner.aborted());
        };
        outer.run([&] {
            if (c.insideOuterStep)
                outer.step(click);
            else
                click();
            trace << QStringLiteral("outer goes on");
        });

        EXPECT_EQ(trace, QStringList{QStringLiteral("outer goes on")});
        EXPECT_FALSE(outer.aborted());
        ASSERT_EQ(host.messages.size(), 1);   // the inner dialog only
        EXPECT_TRUE(host.messages[0].prompt.startsWith(QStringLiteral("Lista: ")));
    }
}

// Abort ends every body up to the run of the runner whose step failed, here outer's. inner's run
// is passed through without marking inner as aborted.
TEST(StepRunner, AbortCrossesAnotherRunnersRun)
{
    FakeHost host;
    host.replies = {Host::Abort};
    qint32 resp = 0;
    StepRunner outer(host, Prefix, resp);
    StepRunner inner(host, Prefix, resp);
    bool innerWentOn = false;
    bool outerWentOn = false;

    outer.run([&] {
        inner.run([&] {
            outer.step([] { throw tolvex::Failure(13, "No coinciden los tipos"); });
            innerWentOn = true;
        });
        outerWentOn = true;
    });

    EXPECT_FALSE(innerWentOn);
    EXPECT_FALSE(outerWentOn);
    EXPECT_TRUE(outer.aborted());
    EXPECT_FALSE(inner.aborted());
}

// Leaving for a closing window ends the body from inside its loops, without
// a message; the result keeps the value it had.
TEST(StepRunner, LeaveEndsTheBodyQuietly)
{
    FakeHost host;
    qint32 resp = 42;
    StepRunner runner(host, Prefix, resp);
    bool result = false;
    int rows = 0;

    runner.run([&] {
        // Without leave(), the inner for(;;) has no exit; leave() must unwind through both loops.
        while (runner.test([] { return true; })) {
            for (;;) {
                runner.step([&] { ++rows; });
                if (rows == 3)
                    runner.leave();
            }
        }
        result = true;
    });

    EXPECT_FALSE(result);
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(host.messages.isEmpty());
    // resp starts at 42 so it can be seen that no reply overwrote it.
    EXPECT_EQ(resp, 42);
    EXPECT_FALSE(runner.aborted());
}

}   // namespace

// A loop over rows whose test and advance both fail (a recordset that was
// never opened) runs its body once when the test is passed over, then
// ends; one whose test fails on rows it can still move past asks per row.
TEST(RowLoop, EndsOnlyWhenItCannotAdvance)
{
    // In "both fail", the test fails and Ignore enters the body once; the advance fails and Ignore
    // is given again (2 dialogs). The loop then ends without asking again, because it could not
    // move to another row.
    struct Case
    {
        const char *name;
        bool testFails;
        bool advanceFails;
        int rows;
        int expectedRounds;
        int expectedDialogs;
    };
    const Case cases[] = {
        {"nothing fails", false, false, 3, 3, 0},
        {"test fails on every row, advance works", true, false, 3, 3, 3},
        {"both fail", true, true, 3, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        // defaultReply answers every dialog, however many there are.
        host.defaultReply = Host::Ignore;
        qint32 resp = 0;
        StepRunner runner(host, Prefix, resp);
        int row = 0;
        int rounds = 0;
        runner.run([&] {
            RowLoop rows(runner);
            while (rows.test([&] {
                // The end-of-rows check comes before the throw, so even a failing test ends
                // cleanly once row reaches c.rows.
                if (row >= c.rows)
                    return false;
                if (c.testFails)
                    throw tolvex::Failure(3704, "cerrado");
                return true;
            })) {
                // Capping rounds lets a runaway loop show up as a wrong count instead of a hang.
                if (++rounds > 10)
                    break;   // the fault this guards against: a loop that asks for ever
                rows.advance([&] {
                    if (c.advanceFails)
                        throw tolvex::Failure(3704, "cerrado");
                    ++row;
                });
            }
        });
        EXPECT_EQ(rounds, c.expectedRounds);
        EXPECT_EQ(host.messages.size(), c.expectedDialogs);
    }
}

// The outer loop sees the advance of an inner loop over the same rows, and
// Abort inside a loop leaves the routine at once.
TEST(RowLoop, InnerAdvanceCountsForTheOuterLoopAndAbortLeaves)
{
    FakeHost host;
    host.defaultReply = Host::Ignore;
    qint32 resp = 0;
    StepRunner runner(host, Prefix, resp);
    const auto closed = []() -> bool { throw tolvex::Failure(3704, "cerrado"); };
    int outerRounds = 0;
    runner.run([&] {
        RowLoop outer(runner);
        while (outer.test(closed)) {
            ++outerRounds;
            // Passing &outer links the inner loop to the outer one, so the inner advance's failure
            // also ends the outer loop without another outer dialog.
            RowLoop inner(runner, &outer);
            while (inner.test(closed)) {
                inner.advance(closed);
                // Ignore on this failing test returns true, so the inner loop breaks after its
                // first round.
                if (runner.test(closed))
                    break;
            }
            if (outerRounds > 10)
                break;
        }
    });
    EXPECT_EQ(outerRounds, 1);
    EXPECT_EQ(host.messages.size(), 4);   // outer test, inner test, advance, exit test

    host.messages.clear();
    // The first failing test gets Abort, so neither the loop body nor the line after the loop
    // runs.
    host.defaultReply = Host::Abort;
    bool after = false;
    runner.run([&] {
        RowLoop rows(runner);
        while (rows.test(closed))
            ADD_FAILURE() << "Abort entered the body";
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(host.messages.size(), 1);
}

// An object variable that holds Nothing fails on use with error 91, and
// never touches the object.
TEST(ObjectVar, NothingFailsOnUseWithError91)
{
    FakeHost host;
    host.defaultReply = Host::Ignore;
    qint32 resp = 0;
    StepRunner runner(host, Prefix, resp);
    tolvex::ObjectVar<std::string> text;
    runner.run([&] {
        // The object holds Nothing here, so only this step fails; Ignore lets the next step create
        // the object with "a".
        runner.step([&] { text->append("x"); });
        runner.step([&] { text.emplace("a"); });
        runner.step([&] { text->append("b"); });
    });
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages[0].title, QStringLiteral("Error No. 91"));
    EXPECT_EQ(host.messages[0].prompt, Prefix + QStringLiteral("Variable de objeto o bloque With no establecida"));
    EXPECT_EQ(*text, "ab");
    text.reset();
    EXPECT_TRUE(text.isNothing());
    // made() stays 1: only the emplace counted, not the failed use on Nothing.
    EXPECT_EQ(text.made(), 1u);
}
