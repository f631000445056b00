#include "BatchProve.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "BatchSubcommand.h"
#include "BatchText.h"
#include "ClauseText.h"
#include "DavisPutnam.h"
#include "Dimacs.h"
#include "GivenClause.h"
#include "Lrat.h"
#include "Platform.h"
#include "TraceCheck.h"

namespace tavrion::batch {

namespace {

constexpr int kExitSatisfiable = 10;
constexpr int kExitUnsatisfiable = 20;
// A model's "v" lines stay within this width.
constexpr size_t kModelLineWidth = 78;
// Clause texts up to this length line up in the refutation; longer ones push their line out.
constexpr size_t kAlignedClauseWidth = 32;

using Clock = std::chrono::steady_clock;

std::string Comment(std::string_view line) {
  std::string text = "c ";
  text += line;
  text += '\n';
  return text;
}

std::string TraceLine(const TraceStep& step) {
  const std::string id = std::to_string(step.Id);
  const std::string clause = ClauseString(step.Literals);
  switch (step.Kind) {
    case TraceKind::Given:
      return "given " + id + ": " + clause;
    case TraceKind::Added: {
      std::string line = "  + " + id + ": " + clause + "  from " + std::to_string(step.Left) +
                         " and " + std::to_string(step.Right);
      if (step.Rule == TraceRule::UnitResolution) {
        line += " (unit resolution)";
      } else if (step.Rule == TraceRule::SubsumptionResolution) {
        line += " (subsumption resolution)";
      }
      return line;
    }
    case TraceKind::Subsumed:
      return "  - " + id + ": " + clause + "  subsumed by " + std::to_string(step.By);
    case TraceKind::Replaced:
      return "  - " + id + ": " + clause + "  replaced by " + std::to_string(step.By);
    case TraceKind::Eliminated:
      return "eliminate " + std::to_string(step.Variable) + ": " + Counted(step.Out, "clause") +
             " out, " + std::to_string(step.In) + " in";
    case TraceKind::Removed:
      return "  - " + id + ": " + clause;
  }
  return "";
}

// The header lines: the file, its header, the clauses left out as always true.
std::string InputLines(const std::string& path, const Cnf& cnf, int64_t first_id) {
  const std::string counts = Counted(static_cast<uint64_t>(cnf.Variables), "variable") + ", " +
                             Counted(cnf.Clauses.size(), "clause");
  std::string text = Comment("header: " + counts);
  if (first_id > 1) {
    text = Comment("set of support " + path + ": " + counts + ", numbered from " +
                   std::to_string(first_id));
  }
  if (cnf.EndMarkerLine != 0) {
    text += Comment("the clauses end at the '%' on line " + std::to_string(cnf.EndMarkerLine) +
                    ", as in SATLIB files; the rest of the file is not read");
  }
  for (size_t index = 0; index < cnf.Clauses.size(); ++index) {
    const CnfClause& clause = cnf.Clauses[index];
    if (clause.IsTautology()) {
      text +=
          Comment("clause " + std::to_string(first_id + static_cast<int64_t>(index)) + " (line " +
                  std::to_string(clause.Line) + ") holds " + std::to_string(clause.BothWays) +
                  " and -" + std::to_string(clause.BothWays) + ": always true, left out");
    }
  }
  return text;
}

std::string CountLines(const ProverRequest& request, const ProverCounts& counts, double seconds) {
  std::string text =
      Comment(request.Elimination ? "variables eliminated: " + std::to_string(counts.Given)
                                  : "given clauses: " + std::to_string(counts.Given));
  text += Comment("resolvents: " + std::to_string(counts.Resolvents) + " (" +
                  std::to_string(counts.Tautologies) + " always true, " +
                  std::to_string(counts.ForwardSubsumed) + " subsumed on arrival)");
  if (!request.Elimination) {
    text += Comment("simplified: " + Counted(counts.UnitResolutions, "unit resolution") + ", " +
                    Counted(counts.SubsumptionResolutions, "subsumption resolution") + ", " +
                    Counted(counts.BackwardSubsumed, "kept clause") + " subsumed");
  } else {
    text += Comment("simplified: " + Counted(counts.BackwardSubsumed, "kept clause") + " subsumed");
  }
  text += Comment("derived clauses kept: " + std::to_string(counts.Kept) + ", at most " +
                  Counted(counts.MostKept, "clause") + " at once");
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", seconds);
  text += Comment(std::string("time: ") + buffer + " s");
  return text;
}

std::string StopLine(const ProverRequest& request, ProverStop stop) {
  if (stop == ProverStop::Time) {
    return Comment(StoppedByTheClock(request.MaxSeconds));
  }
  return Comment("stopped: the set would hold more than " + std::to_string(request.MaxClauses) +
                 " clauses (--max-clauses)");
}

// The first input clause, of the file or of the support, that the model makes false.
std::optional<std::pair<const Cnf*, size_t>> Falsified(const Assignment& model, const Cnf& cnf,
                                                       const Cnf* support) {
  if (const auto index = FirstFalsifiedClause(cnf, model)) {
    return std::make_pair(&cnf, *index);
  }
  if (support != nullptr) {
    if (const auto index = FirstFalsifiedClause(*support, model)) {
      return std::make_pair(support, *index);
    }
  }
  return std::nullopt;
}

// The limits of a run, with its trace lines and, on a terminal, a progress line rewritten in
// place each second. An interrupt ends the run here, with a comment line on how far it got.
ProverLimits LimitsFor(const ProverRequest& request, Output& out, ProgressLine& progress,
                       Clock::time_point start) {
  ProverLimits limits;
  limits.MaxClauses = request.MaxClauses;
  limits.MaxSeconds = request.MaxSeconds;
  if (request.Trace && !request.Quiet) {
    limits.OnTrace = [&out, &progress](const TraceStep& step) {
      progress.Clear();
      out.Write(Comment(TraceLine(step)));
    };
  }
  const bool show = !request.Quiet && progress.OnTerminal();
  auto last_shown = std::make_shared<Clock::time_point>(start);
  const char* what = request.Elimination ? "eliminated" : "given";
  limits.OnProgress = [&out, &progress, quiet = request.Quiet, show, last_shown, start, what](
                          uint64_t steps, size_t clauses) {
    if (const int interrupt = platform::PendingInterrupt(); interrupt != 0) {
      progress.Clear();
      if (!quiet) {
        out.Write(Comment("interrupted by " + SignalName(interrupt) +
                          " while resolving: " + std::to_string(steps) + " " + what + ", " +
                          Counted(clauses, "clause") + " kept"));
      }
      out.Close();                  // -o FILE is put in place with what it holds; a failure is told
      std::_Exit(128 + interrupt);  // nothing else is open yet: no proof has been started
    }
    const Clock::time_point now = Clock::now();
    if (show && now - *last_shown >= std::chrono::seconds(1)) {
      *last_shown = now;
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - start).count();
      progress.Show("c resolving: " + std::to_string(steps) + " " + what + ", " +
                    Counted(clauses, "clause") + " kept, " + std::to_string(seconds) + " s");
    }
  };
  return limits;
}

}  // namespace

int ExitStatusOf(CnfVerdict verdict) {
  switch (verdict) {
    case CnfVerdict::Unsatisfiable:
      return kExitUnsatisfiable;
    case CnfVerdict::Satisfiable:
      return kExitSatisfiable;
    case CnfVerdict::Unknown:
      break;
  }
  return kExitOk;
}

std::string StoppedByTheClock(double max_seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", max_seconds);
  return std::string("stopped: ") + buffer + " s went by (--max-seconds)";
}

std::string RefutationLines(const Refutation& refutation) {
  std::string out;
  size_t inputs = 0;
  size_t id_width = 0;
  size_t text_width = 0;
  for (const RefutationStep& step : refutation.Steps) {
    inputs += step.IsInput() ? 1 : 0;
    id_width = std::max(id_width, std::to_string(step.Id).size());
    text_width = std::max(text_width, ClauseString(step.Literals).size());
  }
  text_width = std::min(text_width, kAlignedClauseWidth);
  out += Comment("refutation: " + Counted(refutation.Steps.size() - inputs, "derived clause") +
                 " from " + Counted(inputs, "input clause"));
  for (const RefutationStep& step : refutation.Steps) {
    std::string line = "  " + Padded(std::to_string(step.Id), id_width, Align::Right) + "  " +
                       Padded(ClauseString(step.Literals), text_width) + "  ";
    if (step.IsInput()) {
      line += "input";
    } else {
      line += "from " + std::to_string(step.Left) + " and " + std::to_string(step.Right);
    }
    out += Comment(line);
  }
  return out;
}

void WriteModel(Output& out, const Assignment& model) {
  std::string line = "v";
  const auto flush = [&] {
    line += '\n';
    out.Write(line);
    line = "v";
  };
  // The first write that fails ends the lines: nothing more could be written.
  for (int64_t variable = 1; variable <= model.Variables && !out.Failed(); ++variable) {
    const std::string literal =
        (model.Value(static_cast<int>(variable)) ? "" : "-") + std::to_string(variable);
    if (line.size() + 1 + literal.size() > kModelLineWidth) {
      flush();
    }
    line += ' ';
    line += literal;
  }
  if (line.size() + 2 > kModelLineWidth) {
    flush();
  }
  line += " 0";
  flush();
}

ReportStatus WriteProof(const std::string& path, const Refutation& refutation, ProofFormat format) {
  return format == ProofFormat::Lrat ? WriteLrat(path, refutation)
                                     : WriteTraceCheck(path, refutation);
}

namespace {

// The header lines of the output: the file, its header, the support, the strategy.
std::string HeadLines(const ProverRequest& request, const Cnf& cnf, const Cnf* support) {
  std::string head = Comment("tavrion-batch resolve " + request.Path);
  head += InputLines(request.Path, cnf, 1);
  if (support != nullptr) {
    head += InputLines(request.SupportPath, *support, static_cast<int64_t>(cnf.Clauses.size()) + 1);
  }
  head += Comment(std::string("strategy: ") + (request.Elimination ? "dp" : "given-clause") +
                  (request.Ordered ? ", ordered" : "") +
                  (support != nullptr ? ", set of support" : ""));
  return head;
}

// Writes the text, without its comment lines when quiet.
void Write(Output& out, const std::string& text, bool quiet) {
  if (!quiet) {
    out.Write(text);
    return;
  }
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
    if (text.compare(start, 2, "c ") != 0) {
      out.Write(std::string_view(text).substr(start, end - start));
    }
    start = end;
  }
}

ProverResult Decide(const ProverRequest& request, const Cnf& cnf, const Cnf* support,
                    const ProverLimits& limits) {
  if (request.Elimination) {
    return ProveByElimination(cnf, limits);
  }
  GivenClauseOptions options;
  options.Ordered = request.Ordered;
  options.Support = support;
  options.Limits = limits;
  return ProveByGivenClause(cnf, options);
}

// The lines after the counts: the evidence, the proof file's fate, the "s" line. The proof
// is written here.
std::string VerdictLines(const ProverRequest& request, const ProverResult& result,
                         ReportStatus& proof_status) {
  std::string tail;
  switch (result.Verdict) {
    case CnfVerdict::Unsatisfiable:
      tail += RefutationLines(result.Proof);
      if (request.ProofGiven) {
        proof_status = WriteProof(request.ProofPath, result.Proof, request.Format);
        tail += Comment(proof_status.Ok() ? "proof written to " + request.ProofPath
                                          : "proof not written");
      }
      return tail + "s UNSATISFIABLE\n";
    case CnfVerdict::Satisfiable:
      tail += Comment("model checked against every input clause");
      if (request.ProofGiven) {
        tail += Comment("no proof written: the set is satisfiable");
      }
      return tail + "s SATISFIABLE\n";
    case CnfVerdict::Unknown:
      break;
  }
  tail += StopLine(request, result.Stop);
  if (request.ProofGiven) {
    tail += Comment("no proof written: no contradiction was derived");
  }
  return tail + "s UNKNOWN\n";
}

// Reads a clause set, telling the reason on standard error when it cannot.
bool Read(const std::string& path, CnfReading& reading) {
  SetActivity("reading " + path);
  reading = ReadCnfFile(path);
  if (!reading.Ok()) {
    TellInputError(reading.Error);
  }
  return reading.Ok();
}

}  // namespace

int RunProver(const ProverRequest& request) {
  const Clock::time_point start = Clock::now();
  CnfReading reading;
  CnfReading support;
  if (!Read(request.Path, reading) ||
      (!request.SupportPath.empty() && !Read(request.SupportPath, support))) {
    return kExitUsage;
  }
  const Cnf& cnf = *reading.Value;
  const Cnf* support_set = request.SupportPath.empty() ? nullptr : &*support.Value;

  Output out(request.OutputPath);
  Write(out, HeadLines(request, cnf, support_set), request.Quiet);
  SetActivity("deciding the clauses of " + request.Path);
  ProgressLine progress;
  const ProverResult result =
      Decide(request, cnf, support_set, LimitsFor(request, out, progress, start));
  progress.Clear();
  SetActivity("writing the answer for " + request.Path);
  const std::chrono::duration<double> elapsed = Clock::now() - start;

  if (result.Verdict == CnfVerdict::Satisfiable) {
    // Only a fault of the program could give a model that fails a clause; never print one.
    if (const auto falsified = Falsified(result.Model, cnf, support_set)) {
      const auto [set, index] = *falsified;
      TellError("internal error: the model makes clause " + std::to_string(index + 1) + " (line " +
                std::to_string(set->Clauses[index].Line) + ") of " +
                (set == &cnf ? request.Path : request.SupportPath) + " false");
      return kExitFailed;
    }
  }

  ReportStatus proof_status;
  Write(out,
        CountLines(request, result.Counts, elapsed.count()) +
            VerdictLines(request, result, proof_status),
        request.Quiet);
  if (result.Verdict == CnfVerdict::Satisfiable && !out.Failed()) {
    WriteModel(out, result.Model);
  }
  if (const int status = out.Close(); status != kExitOk) {
    return status;
  }
  if (!proof_status.Ok()) {
    TellError(proof_status.Message());
    return kExitFailed;
  }
  return ExitStatusOf(result.Verdict);
}

}  // namespace tavrion::batch
