// The fixed data of the independence experiments: the table sets of Independence Experiment 1,
// the axioms L1 to L11, the listings of Independence Experiment 1 and the two formula
// catalogues. Both experiments read these; nothing writes them.
#pragma once

#include <array>
#include <string_view>

#include "Formula.h"

namespace tavrion {

// Table sets of Independence Experiment 1, one pair per step. All three implication tables hold
// 2 at (0,0), (0,1), (0,2), (1,1), (1,2) and (2,2); Independence Experiment 2 varies only the
// other three entries and relies on that.
inline constexpr BinaryTable ImpTable1 = kStartImpTable;  // step 1 loads the start tables
inline constexpr UnaryTable NegTable1 = kStartNegTable;
inline constexpr BinaryTable ImpTable2 = {2, 2, 2, 0, 2, 2, 0, 1, 2};
inline constexpr UnaryTable NegTable2 = {2, 2, 1};
inline constexpr BinaryTable ImpTable3 = {2, 2, 2, 0, 2, 2, 0, 1, 2};
inline constexpr UnaryTable NegTable3 = {2, 0, 0};

// The axioms of the Hilbert-style calculus; kAxioms[0] is L1.
inline constexpr std::array<std::string_view, 11> kAxioms = {
    "A->(B->A)",                      // L1
    "(A->(B->C))->((A->B)->(A->C))",  // L2
    "A->(B->(A&B))",                  // L3
    "(A&B)->A",                       // L4
    "(A&B)->B",                       // L5
    "A->(AvB)",                       // L6
    "B->(AvB)",                       // L7
    "(A->C)->((B->C)->((AvB)->C))",   // L8
    "(A->B)->((A->(~B))->(~A))",      // L9
    "(~A)->(A->B)",                   // L10
    "Av(~A)",                         // L11
};

// The text of axiom Ln, for n from 1 to 11.
constexpr std::string_view Axiom(int n) {
  return kAxioms[static_cast<size_t>(n - 1)];
}

// One titled truth-table listing: its title, its formula and how many variables it lists.
struct Listing {
  std::string_view Title;
  std::string_view Formula;
  int Variables;
};

// The connective and axiom listings of Independence Experiment 1, in report order.
inline constexpr std::array<Listing, 15> kConnectiveAndAxiomListings = {{
    {"Negation truth table", "~A", 1},
    {"Implication truth table", "A->B", 2},
    {"Conjunction truth table", "A&B", 2},
    {"Disjunction truth table", "AvB", 2},
    {"Axiom L1", Axiom(1), 2},
    {"Axiom L2", Axiom(2), 3},
    {"Axiom L3", Axiom(3), 2},
    {"Axiom L4", Axiom(4), 2},
    {"Axiom L5", Axiom(5), 2},
    {"Axiom L6", Axiom(6), 2},
    {"Axiom L7", Axiom(7), 2},
    {"Axiom L8", Axiom(8), 3},
    {"Axiom L9", Axiom(9), 2},
    {"Axiom L10", Axiom(10), 2},
    {"Axiom L11", Axiom(11), 1},
}};

// Formulas provable in constructive logic; they use only A and B.
inline constexpr std::array<std::string_view, 6> ConstructiveFormulas = {
    "(AvB)->((~A)->B)", "((~A)vB)->(A->B)",     "((~~A)->(~~B))->(~~(A->B))",
    "(~~A)->((~A)->A)", "(Av(~A))->((~~A)->A)", "~~((~~A)->A)",
};

// Formulas provable in classical logic; they use only A and B. Entry 11 is stored without
// parentheses around its inner "~A", so that part reads as the negation of "A->B".
inline constexpr std::array<std::string_view, 15> ClassicalFormulas = {
    "(~~(AvB))->((~~A)v(~~B))",
    "(~(A&B))->((~A)v(~B))",
    "(~~A)->A",
    "((~B)->(~A))->(A->B)",
    "((~A)->B)->((~B)->A)",
    "((~~A)->(~~B))->(A->B)",
    "(A->B)->((~A)vB)",
    "((A->B)->B)->(AvB)",
    "((A->B)->A)->A",
    "(~(A&(~B)))->(A->B)",
    "(A->B)->((~A->B)->B)",
    "(~(A->B))->(A&(~B))",
    "Av(A->B)",
    "(A->B)v(B->A)",
    "(A->B)->(((~A)->(~B))->(B->A))",
};

// Headings written before the catalogues by both experiments.
inline constexpr std::string_view kConstructiveHeading =
    "\r\n Constructively provable formulas\r\n";
inline constexpr std::string_view kClassicalHeading = "\r\n Classically provable formulas\r\n";

}  // namespace tavrion
