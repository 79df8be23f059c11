/*
 * Throws each control failure as a tolvex::Failure that pairs its errors:: number with a fixed
 * description, so the number and text are the same wherever the failure is raised.
 */
#include "controls/control_errors.h"

#include "common/failure.h"

namespace tolvex {

void throwInvalidValue()
{
    throw tolvex::Failure(tolvex::errors::InvalidPropertyValue, "El valor de la propiedad no es válido");
}

void throwOutOfRange()
{
    throw tolvex::Failure(tolvex::errors::SubscriptOutOfRange, "El subíndice está fuera del intervalo");
}

void throwNotFound()
{
    throw tolvex::Failure(tolvex::errors::ElementNotFound, "No se encuentra el elemento");
}

void throwKeyNotUnique()
{
    throw tolvex::Failure(tolvex::errors::KeyNotUnique, "La clave no es única en la colección");
}

}   // namespace tolvex
