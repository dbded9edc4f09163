// SPDX-License-Identifier: MIT
// The least a static program of this toolchain costs to start and end: the baseline that the
// board benchmark sets the two programs against.
int main()
{
	return 0;
}
