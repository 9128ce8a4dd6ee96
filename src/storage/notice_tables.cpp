/*
 * Holds one constant table description per insurance, so the references handed out stay valid
 * throughout the run.
 */
#include "storage/notice_tables.h"

namespace orvane::storage {

namespace {

constexpr NoticeTable EMPLOYMENT_TABLE{
    InsuranceType::EMPLOYMENT,
    "employment_notices",
    "employment_deduction",
    "COALESCE(n.adjusted_worker_paid_amount, n.insurance_worker_unemployment)",
};

// With no adjusted amount, a total of 1001 gives 500; an adjusted 0 is not NULL and wins.
constexpr NoticeTable INDUSTRIAL_TABLE{
    InsuranceType::INDUSTRIAL,
    "industrial_notices",
    "industrial_deduction",
    "COALESCE(n.adjusted_worker_paid_amount, n.insurance_total / 2)",
};

} // namespace

const NoticeTable& notice_table(InsuranceType insurance)
{
    return insurance == InsuranceType::EMPLOYMENT ? EMPLOYMENT_TABLE : INDUSTRIAL_TABLE;
}

} // namespace orvane::storage
