#pragma once

#include <QString>
#include <functional>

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
class StepRunner
{
public:
    StepRunner(Host &host, QString prefix, qint32 &resp);

    [[nodiscard]] bool step(const std::function<void()> &statement);
    [[nodiscard]] bool test(const std::function<bool()> &condition, bool &outcome);

    bool aborted() const { return m_aborted; }

private:
    // Shows the dialog for a failure; returns the reply.
    int report(qint32 number, const QString &description);

    Host &m_host;
    QString m_prefix;
    qint32 &m_resp;
    bool m_aborted = false;
};
