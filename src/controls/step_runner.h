#pragma once

#include <QString>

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
        for (;;) {
            try {
                statement();
                return;
            } catch (const Leaving &) {
                throw;   // a routine run from within the statement left its body
            } catch (...) {
                noteFailure();
            }
            // The dialog runs outside the handler: the exception is gone by then.
            if (!retryWanted())
                return;
        }
    }

    template<typename Condition>
    [[nodiscard]] bool test(Condition &&condition)
    {
        for (;;) {
            try {
                return condition();
            } catch (const Leaving &) {
                throw;
            } catch (...) {
                noteFailure();
            }
            if (!retryWanted())
                return true;
        }
    }

    // Leaves the body without a message, as when the window is closing.
    [[noreturn]] void leave();

    // True once the user chose Abort.
    bool aborted() const { return m_aborted; }

private:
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
