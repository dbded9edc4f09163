// SPDX-License-Identifier: MIT
// Prints the programs' long options from their own table, which it compiles in, one a line with
// its short form, as "-D --device=ARG" or "-l --loop": the one list of them that the documents and
// the plainest C program are held to.
#include "../src/options.cpp"

int main()
{
	for (const option &entry : long_options) {
		if (entry.name == nullptr)
			break;
		std::printf("-%c --%s%s\n", entry.val, entry.name,
		            entry.has_arg == no_argument ? "" : "=ARG");
	}
}
