#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tolvex {

// A failed operation, as the window's routines report it: a signed number and
// a description (UTF-8) for the step error dialog.
class Failure : public std::runtime_error
{
public:
    Failure(std::int32_t number, const std::string &description) : std::runtime_error(description), m_number(number) {}

    std::int32_t number() const noexcept { return m_number; }
    std::string description() const { return what(); }

private:
    std::int32_t m_number;
};

// Numbers used across the program. Jet/ADO-style numbers where the reader
// stands in for that engine, small positive ones for the controls.
namespace errors {
constexpr std::int32_t TypeMismatch = 13;
constexpr std::int32_t ObjectNotSet = 91;
constexpr std::int32_t OutOfMemory = 7;
constexpr std::int32_t SubscriptOutOfRange = 381;
constexpr std::int32_t InvalidPropertyValue = 380;
constexpr std::int32_t KeyNotUnique = 35602;
constexpr std::int32_t ElementNotFound = 35601;
constexpr std::int32_t ItemNotFound = 3265;             // column name not in the recordset
constexpr std::int32_t ProviderFailure = -2147467259;   // 0x80004005: open or read failed
constexpr std::int32_t NoSuchTable = -2147217865;       // 0x80040E37
constexpr std::int32_t SyntaxError = -2147217900;       // 0x80040E14: the query text is wrong
constexpr std::int32_t NoCurrentRecord = 3021;
constexpr std::int32_t ObjectClosed = 3704;
}   // namespace errors

}   // namespace tolvex
