#pragma once

#include <QString>

namespace tolvex {

class Host;

// Runs a routine's statements under the step error dialog: when a statement
// fails, a modal box shows the routine's prefix and the failure's description,
// titled "Error No. <number>", with Abort, Retry and Ignore. Retry runs the
// statement again, Ignore goes on after it, Abort leaves the routine's body.
//
//   bool result = false;
//   StepRunner s(host, QStringLiteral("Ocurrió un error. "), Resp);
//   s.run([&] {
//       s.step([&] { ... });
//       while (s.test([&] { return ...; })) { ... }
//       if (closing) s.leave();
//       result = true;
//   });
//   return result;
//
// A test that fails and is ignored counts as true: the branch or loop body it
// guards runs. Failures are tolvex::Failure; any other exception is reported
// with a generic number. step(), test() and leave() belong inside run(): they
// leave the body by unwinding to it.
//
// Each runner leaves only its own body. A routine started by an event served
// while another one yields has its own runner; its Abort ends its own body
// and never the one it interrupted.
//
// Loads run a few steps for every catalogue row, so a step that succeeds
// costs no more than the statement itself: the statement is called in place
// (no wrapper object), and only a failure leaves the inline path.
class StepRunner
{
public:
    StepRunner(Host &host, QString prefix, qint32 &resp);

    template<typename Body>
    void run(Body &&body)
    {
        try {
            body();
        } catch (const Leaving &leaving) {
            if (leaving.runner != this)
                throw;
        }
    }

    template<typename Statement>
    void step(Statement &&statement)
    {
        (void)stepPassedOver(statement);
    }

    template<typename Condition>
    [[nodiscard]] bool test(Condition &&condition)
    {
        bool failed = false;
        return test(condition, failed);
    }

    // Leaves the body without a message, as when the window is closing.
    [[noreturn]] void leave();

    // True once the user chose Abort. Only tests read it: with nested
    // runners it tells which runner's Abort ended which body.
    bool aborted() const { return m_aborted; }

private:
    friend class RowLoop;

    // step(); true when the statement failed and the user passed over it.
    template<typename Statement>
    bool stepPassedOver(Statement &&statement)
    {
        for (;;) {
            try {
                statement();
                return false;
            } catch (const Leaving &) {
                throw;   // a routine run from within the statement left its body
            } catch (...) {
                noteFailure();
            }
            // The dialog runs outside the handler: the exception is gone by then.
            if (!retryWanted())
                return true;
        }
    }

    // test(); `failed` tells whether the outcome is the failed test's.
    template<typename Condition>
    bool test(Condition &&condition, bool &failed)
    {
        for (;;) {
            try {
                const bool outcome = condition();
                failed = false;
                return outcome;
            } catch (const Leaving &) {
                throw;
            } catch (...) {
                noteFailure();
            }
            if (!retryWanted()) {
                failed = true;
                return true;
            }
        }
    }

    // Thrown to end the body of `runner`'s run().
    struct Leaving
    {
        const StepRunner *runner;
    };

    // Inside a handler: keeps the number and description of the failure.
    void noteFailure();
    // Shows the dialog for the kept failure and stores the reply in the
    // routine's Resp. True for Retry, false for Ignore; Abort leaves the body.
    bool retryWanted();

    Host &m_host;
    QString m_prefix;
    qint32 &m_resp;
    bool m_aborted = false;
    qint32 m_number = 0;
    QString m_description;
};

// A loop over the rows of a recordset under the step rule:
//
//   RowLoop rows(s);
//   while (rows.test([&] { return !rs->eof(); })) {
//       ...
//       rows.advance([&] { rs->moveNext(); });
//   }
//
// It is a plain while loop with one exception. A failing test that is
// passed over enters the body, and when the advance fails too in that
// round (a recordset that was never opened), nothing can change: the loop
// would ask the same questions for ever. Such a loop ends after that round.
// A loop whose test fails on rows it can still move past (a column missing
// from every row) goes on, and asks once per row.
//
// An inner loop that moves the same recordset names the outer loop, so the
// outer one sees the advance too.
class RowLoop
{
public:
    explicit RowLoop(StepRunner &runner, RowLoop *outer = nullptr) : m_runner(runner), m_outer(outer) {}

    template<typename Condition>
    [[nodiscard]] bool test(Condition &&condition)
    {
        if (m_testPassedOver && m_advanceFailed)
            return false;
        m_advanceFailed = false;
        return m_runner.test(condition, m_testPassedOver);
    }

    template<typename Statement>
    void advance(Statement &&statement)
    {
        if (m_runner.stepPassedOver(statement))
            for (RowLoop *loop = this; loop; loop = loop->m_outer)
                loop->m_advanceFailed = true;
    }

private:
    StepRunner &m_runner;
    RowLoop *m_outer;
    bool m_testPassedOver = false;
    bool m_advanceFailed = false;
};

// The other policy: a failing statement is passed over without a message.
class SilentSteps
{
public:
    template<typename Statement>
    void step(Statement &&statement) noexcept
    {
        try {
            statement();
        } catch (...) {
        }
    }
};

}   // namespace tolvex
