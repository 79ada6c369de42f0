// The fix-it for a near miss: the candidate a typo away from a word, as
// clang offers for a misspelt name. A typo is one letter wrong, missing,
// added or swapped with the next; two for words of five letters or more.
// Letter case does not count, as it does not for MIXLOAD.

#include <string.h>

#include "mixcheck/core/explain.h"
#include "mixfile/mixfile.h"

static char fold(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// The edit distance with swaps of neighbours (the optimal string
// alignment distance), for words of a token store's length.
static int distance(const char *a, const char *b)
{
    int n = (int)strlen(a), m = (int)strlen(b);
    int d[TOKEN_SIZE + 1][TOKEN_SIZE + 1];
    if (n > TOKEN_SIZE || m > TOKEN_SIZE)
        return TOKEN_SIZE;
    for (int i = 0; i <= n; i++)
        d[i][0] = i;
    for (int j = 0; j <= m; j++)
        d[0][j] = j;
    for (int i = 1; i <= n; i++) {
        for (int j = 1; j <= m; j++) {
            int cost = fold(a[i - 1]) != fold(b[j - 1]);
            int best = d[i - 1][j - 1] + cost;
            if (d[i - 1][j] + 1 < best)
                best = d[i - 1][j] + 1;
            if (d[i][j - 1] + 1 < best)
                best = d[i][j - 1] + 1;
            if (i > 1 && j > 1 && fold(a[i - 1]) == fold(b[j - 2]) &&
                fold(a[i - 2]) == fold(b[j - 1]) && d[i - 2][j - 2] + 1 < best)
                best = d[i - 2][j - 2] + 1;
            d[i][j] = best;
        }
    }
    return d[n][m];
}

const char *nearest(const char *word, const char *const *candidates, int count)
{
    const char *best = nullptr;
    int best_distance = TOKEN_SIZE, ties = 0;
    for (int i = 0; i < count; i++) {
        int d = distance(word, candidates[i]);
        int allowed = strlen(candidates[i]) >= 5 ? 2 : 1;
        if (d == 0 || d > allowed)
            continue;
        if (d < best_distance) {
            best = candidates[i];
            best_distance = d;
            ties = 0;
        } else if (d == best_distance) {
            ties++;
        }
    }
    return ties ? nullptr : best;
}
