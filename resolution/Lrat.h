// Refutations in LRAT format, which proof checkers read beside the clause set: one line per
// derived clause, "ID LITERALS 0 HINTS 0", where the hints are the ids of the clauses that,
// with the clause's literals all false, become unit and then false in turn; for a resolvent,
// its two parents. The input clauses are not written: their ids are their positions in the set.
// A set that holds the empty clause is refuted by one line that derives it from that clause.
//
//   tavrion::ReportStatus status = tavrion::WriteLrat("proof.lrat", refutation);
#pragma once

#include <string>

#include "Refutation.h"
#include "Report.h"

namespace tavrion {

// Appends the lines of the refutation's derived clauses, each ending with LF.
void AppendLrat(std::string& out, const Refutation& refutation);

// Writes the lines to `path`, whole or not at all, as WriteTraceCheck does.
ReportStatus WriteLrat(const std::string& path, const Refutation& refutation);

}  // namespace tavrion
