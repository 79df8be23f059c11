#pragma once

namespace tolvex {

// The failures the controls report, as tolvex::Failure with their number and
// description. Kept out of line: they sit on the cold path of accessors that
// the loads call for every row.
[[noreturn]] void throwInvalidValue();   // a property or argument value the control refuses
[[noreturn]] void throwOutOfRange();     // an index outside a collection
[[noreturn]] void throwNotFound();       // a key or picture that is not there
[[noreturn]] void throwKeyNotUnique();   // a key already taken in the collection

}   // namespace tolvex
