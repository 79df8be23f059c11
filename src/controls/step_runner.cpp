/*
 * Out-of-line StepRunner work: noteFailure sorts the exception being handled into a number and
 * description, retryWanted shows the Abort, Retry and Ignore box for it, and leave throws Leaving
 * to unwind to this runner's run(). noteFailure must run inside a catch handler; retryWanted reads
 * what it kept once the handler is over.
 */
#include "controls/step_runner.h"

#include <exception>
#include <new>

#include "common/failure.h"
#include "controls/host.h"

namespace tolvex {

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
        // Rethrows the exception being handled so the handlers below can sort it by type; with
        // none being handled this calls std::terminate.
        throw;
    } catch (const tolvex::Failure &failure) {
        return {failure.number(), QString::fromStdString(failure.description())};
    } catch (const std::bad_alloc &) {
        return {tolvex::errors::OutOfMemory, QStringLiteral("Memoria insuficiente")};
    } catch (const std::exception &e) {
        return {InvalidCall,
                QStringLiteral("Llamada a procedimiento o argumento no válidos: ") + QString::fromUtf8(e.what())};
    } catch (...) {
        return {InvalidCall, QStringLiteral("Llamada a procedimiento o argumento no válidos")};
    }
}

}   // namespace

StepRunner::StepRunner(Host &host, QString prefix, qint32 &resp)
    : m_host(host), m_prefix(std::move(prefix)), m_resp(resp)
{
}

void StepRunner::noteFailure()
{
    const Report failure = describeCurrent();
    m_number = failure.number;
    m_description = failure.description;
}

void StepRunner::leave()
{
    throw Leaving{this};
}

bool StepRunner::retryWanted()
{
    const int answer = m_host.msgBox(m_prefix + m_description, Host::CriticalAbortRetryIgnore,
                                     QStringLiteral("Error No. ") + QString::number(m_number));
    // The reply is stored before it is acted on, so Resp holds it even when Abort unwinds; any
    // reply but Retry or Ignore counts as Abort.
    m_resp = answer;
    if (answer == Host::Retry)
        return true;
    if (answer == Host::Ignore)
        return false;
    m_aborted = true;
    leave();
}

}   // namespace tolvex
