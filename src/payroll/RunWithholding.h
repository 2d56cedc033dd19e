#pragma once
// Connects the runs to the withholding engine: the month summary and the IRS step of the
// pay calculation, from one Withholding loaded for the whole run.

#include "payroll/Processing.h"
#include "payroll/tax/Withholding.h"

namespace tavernix::payroll {

IrsEmployee ToIrsEmployee(const EmployeePay& e);

// The hooks keep a reference to `withholding`, which must outlive them.
WithholdingHooks MakeWithholdingHooks(const Withholding& withholding);

} // namespace tavernix::payroll
