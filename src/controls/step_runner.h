#pragma once

#include <QString>

class Host;

// Runs a routine's statements under the step error dialog: when a statement
// fails, a modal box shows the routine's prefix and the failure's description,
// titled "Error No. <number>", with Abort, Retry and Ignore. Retry runs the
// statement again, Ignore goes on after it, Abort leaves the routine.
//
//   StepRunner s(host, QStringLiteral("Ocurrió un error. "), Resp);
//   if (!s.step([&] { ... })) return result;          // false: aborted
//   bool more;
//   if (!s.test([&] { return ...; }, more)) return result;
//
// A test that fails and is ignored counts as true: the branch or loop body it
// guards runs. Failures are tolvex::Failure; any other exception is reported
// with a generic number.
//
// Loads run a few steps for every catalogue row, so a step that succeeds
// costs no more than the statement itself: the statement is called in place
// (no wrapper object), and only a failure leaves the inline path.
class StepRunner
{
public:
    StepRunner(Host &host, QString prefix, qint32 &resp);

    template<typename Statement>
    [[nodiscard]] bool step(Statement &&statement)
    {
        for (;;) {
            try {
                statement();
                return true;
            } catch (...) {
                noteFailure();
            }
            // The dialog runs outside the handler: the exception is gone by then.
            switch (askUser()) {
            case Again: continue;
            case GoOn: return true;
            default: return false;
            }
        }
    }

    template<typename Condition>
    [[nodiscard]] bool test(Condition &&condition, bool &outcome)
    {
        for (;;) {
            try {
                outcome = condition();
                return true;
            } catch (...) {
                noteFailure();
            }
            switch (askUser()) {
            case Again: continue;
            case GoOn: outcome = true; return true;
            default: return false;
            }
        }
    }

    bool aborted() const { return m_aborted; }

private:
    enum Decision { Again, GoOn, Leave };

    // Inside a handler: keeps the number and description of the failure.
    void noteFailure();
    // Shows the dialog for the kept failure; stores the reply in the
    // routine's Resp and says what follows.
    Decision askUser();

    Host &m_host;
    QString m_prefix;
    qint32 &m_resp;
    bool m_aborted = false;
    qint32 m_number = 0;
    QString m_description;
};
