// SPDX-License-Identifier: MIT
#include "UserEnvironment.h"

#include <optional>

namespace UserEnvironment {

namespace {

std::optional<QProcessEnvironment> &Noted()
{
    static std::optional<QProcessEnvironment> variables;
    return variables;
}

} // namespace

void Remember()
{
    if (Noted()) {
        return;
    }
    Noted() = QProcessEnvironment::systemEnvironment();
    Detail::RememberLimits();
}

QProcessEnvironment Variables()
{
    return Noted() ? *Noted() : QProcessEnvironment::systemEnvironment();
}

} // namespace UserEnvironment
