#include "controls/step_runner.h"

#include <exception>
#include <new>

#include "common/failure.h"
#include "controls/host.h"

namespace {

constexpr std::int32_t InvalidCall = 5;

struct Report
{
    std::int32_t number = 0;
    QString description;
};

// Number and description of the exception being handled.
Report describeCurrent()
{
    try {
        throw;
    } catch (const tolvex::Failure &failure) {
        return {failure.number(), QString::fromStdString(failure.description())};
    } catch (const std::bad_alloc &) {
        return {tolvex::errors::OutOfMemory, QStringLiteral("Memoria insuficiente")};
    } catch (const std::exception &e) {
        return {InvalidCall, QStringLiteral("Llamada a procedimiento o argumento no válidos: ")
                                 + QString::fromUtf8(e.what())};
    } catch (...) {
        return {InvalidCall, QStringLiteral("Llamada a procedimiento o argumento no válidos")};
    }
}

} // namespace

StepRunner::StepRunner(Host &host, QString prefix, qint32 &resp)
    : m_host(host), m_prefix(std::move(prefix)), m_resp(resp)
{
}

int StepRunner::report(qint32 number, const QString &description)
{
    return m_host.msgBox(m_prefix + description, Host::CriticalAbortRetryIgnore,
                         QStringLiteral("Error No. ") + QString::number(number));
}

bool StepRunner::step(const std::function<void()> &statement)
{
    for (;;) {
        Report failure;
        try {
            statement();
            return true;
        } catch (...) {
            failure = describeCurrent();
        }
        // The dialog runs outside the handler: the exception is gone by then.
        const int answer = report(failure.number, failure.description);
        m_resp = answer;
        if (answer == Host::Retry)
            continue;
        if (answer == Host::Ignore)
            return true;
        m_aborted = true;
        return false;
    }
}

bool StepRunner::test(const std::function<bool()> &condition, bool &outcome)
{
    for (;;) {
        Report failure;
        try {
            outcome = condition();
            return true;
        } catch (...) {
            failure = describeCurrent();
        }
        // The dialog runs outside the handler: the exception is gone by then.
        const int answer = report(failure.number, failure.description);
        m_resp = answer;
        if (answer == Host::Retry)
            continue;
        if (answer == Host::Ignore) {
            outcome = true;
            return true;
        }
        m_aborted = true;
        return false;
    }
}
