% The separating searches of bench/separation-problem.sh as answer set programming, for clingo:
% n values, n-1 designated, "->" and "~" wholly open, "&" and "v" minimum and maximum, modus
% ponens preserving designation; the axioms L1 to L11 hold but L{f}, which fails (with f = 9,
% L11 is free, as in examples/separate-l9.toml). With open = 1 "&" and "v" are wholly open too
% (f = 11 for the open-all problem of separation-problem.sh). One answer set per model:
%
%   clingo bench/separation.lp -c n=5 -c f=10 -n 0 -q             (Models : 2764)
%   clingo bench/separation.lp -c n=4 -c f=11 -c open=1 -n 0 -q   (Models : 13369350)
#const n = 5.
#const f = 10.
#const open = 0.
val(0..n-1).
des(n-1).

1 { imp(X,Y,Z) : val(Z) } 1 :- val(X), val(Y).
1 { neg(X,Z) : val(Z) } 1 :- val(X).
and(X,Y,X) :- val(X), val(Y), X <= Y, open = 0.
and(X,Y,Y) :- val(X), val(Y), Y < X, open = 0.
or(X,Y,Y) :- val(X), val(Y), X <= Y, open = 0.
or(X,Y,X) :- val(X), val(Y), Y < X, open = 0.
1 { and(X,Y,Z) : val(Z) } 1 :- val(X), val(Y), open = 1.
1 { or(X,Y,Z) : val(Z) } 1 :- val(X), val(Y), open = 1.

% Modus ponens: x and x->y designated, y not, never.
:- imp(X,Y,Z), des(X), des(Z), not des(Y).

% Each formula's value in each row, a subformula at a time: every rule joins at most two
% chosen entries, so that the grounding stays near n^3 rows times n^2 values.
% L1: A->(B->A)
l1a(A,B,T) :- imp(B,A,T).
l1(A,B,V) :- l1a(A,B,T), imp(A,T,V).
% L2: (A->(B->C))->((A->B)->(A->C))
l2a(A,B,C,T2) :- imp(B,C,T1), imp(A,T1,T2), val(A).
l2b(A,B,C,T5) :- imp(A,B,T3), imp(A,C,T4), imp(T3,T4,T5).
l2(A,B,C,V) :- l2a(A,B,C,T2), l2b(A,B,C,T5), imp(T2,T5,V).
% L3: A->(B->(A&B))
l3(A,B,V) :- and(A,B,T1), imp(B,T1,T2), imp(A,T2,V).
% L4, L5: (A&B)->A, (A&B)->B
l4(A,B,V) :- and(A,B,T), imp(T,A,V).
l5(A,B,V) :- and(A,B,T), imp(T,B,V).
% L6, L7: A->(AvB), B->(AvB)
l6(A,B,V) :- or(A,B,T), imp(A,T,V).
l7(A,B,V) :- or(A,B,T), imp(B,T,V).
% L8: (A->C)->((B->C)->((AvB)->C))
l8a(A,B,C,T4) :- or(A,B,T3), imp(T3,C,T4).
l8b(A,B,C,T5) :- imp(B,C,T2), l8a(A,B,C,T4), imp(T2,T4,T5).
l8(A,B,C,V) :- imp(A,C,T1), l8b(A,B,C,T5), imp(T1,T5,V).
% L9: (A->B)->((A->(~B))->(~A))
l9a(A,B,T3) :- neg(B,T2), imp(A,T2,T3).
l9b(A,B,T5) :- l9a(A,B,T3), neg(A,T4), imp(T3,T4,T5).
l9(A,B,V) :- imp(A,B,T1), l9b(A,B,T5), imp(T1,T5,V).
% L10: (~A)->(A->B)
l10(A,B,V) :- neg(A,T1), imp(A,B,T2), imp(T1,T2,V).
% L11: Av(~A)
l11(A,V) :- neg(A,T), or(A,T,V).

bad(1) :- l1(_,_,V), not des(V).
bad(2) :- l2(_,_,_,V), not des(V).
bad(3) :- l3(_,_,V), not des(V).
bad(4) :- l4(_,_,V), not des(V).
bad(5) :- l5(_,_,V), not des(V).
bad(6) :- l6(_,_,V), not des(V).
bad(7) :- l7(_,_,V), not des(V).
bad(8) :- l8(_,_,_,V), not des(V).
bad(9) :- l9(_,_,V), not des(V).
bad(10) :- l10(_,_,V), not des(V).
bad(11) :- l11(_,V), not des(V).

free(11) :- f = 9.
:- bad(L), L != f, not free(L).
:- not bad(f).

#show imp/3.
#show neg/2.
