#pragma once
// What the employer hands the Social Security each month under the new contributory model,
// whatever carries it. Today the clerk types it in the Social Security portal; employers
// with 10 or more workers are meant to send it through the interoperability platform's web
// services, whose message schemas are not public. A client for them implements this
// interface from those schemas once obtained; nothing here guesses at their messages.

#include <string>
#include <vector>

#include "statutory/MonthDeclaration.h"
#include "statutory/PermanentPay.h"

namespace tavernix::statutory {

struct MonthCommunications {
    std::string employerNiss;
    int year = 0, month = 0;
    std::vector<DeclarationLine> exceptions; // pay other than permanent
    std::vector<AbsenceLine> absences;
    std::vector<Communication> pending; // permanent pay, admissions, terminations not yet communicated
    Date confirmBy, communicateBy;
};

MonthCommunications CollectMonthCommunications(const MonthDeclaration& d, const std::vector<Communication>& list);

class SocialSecurityChannel {
public:
    virtual ~SocialSecurityChannel() = default;
    virtual std::string name() const = 0;
    // Hands the month's communications over and says what happened, in the user's words.
    virtual std::string deliver(const MonthCommunications& month) = 0;
};

// The portal by hand: the delivery is the list the clerk types, in the portal's order
// (exceptions, absences, then permanent pay, admissions and terminations).
class PortalByHand final : public SocialSecurityChannel {
public:
    std::string name() const override { return "Segurança Social Direta (à mão)"; }
    std::string deliver(const MonthCommunications& month) override;
};

} // namespace tavernix::statutory
