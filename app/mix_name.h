#ifndef MIXLOAD_APP_MIX_NAME_H
#define MIXLOAD_APP_MIX_NAME_H

// Room for an ordinary DOS path such as C:\SOUND\GAME.MIX and its NUL.
const int MIX_NAME_SIZE = 128;

// The name of the file MIXLOAD opens for the argument arg: arg with ".mix"
// appended unless it holds ".mix" (small letters) anywhere or ends in
// ".mix" in any letter case. False when the result does not fit name,
// MIX_NAME_SIZE bytes; nothing is then opened.
bool make_mix_name(const char *arg, char *name);

#endif
