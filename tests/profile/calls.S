// A program of known calls for the profile's tests: main calls outer twice,
// leaf once and rec once; outer calls leaf three times, then jumps to tail,
// which returns for it; rec calls itself down to a depth of 3; main last
// calls code under no symbol. Each function's instructions are counted in
// the test.
	.code16
	.text

	.globl	main
	.type	main, @function
main:
	calll	outer
	calll	outer
	calll	leaf
	movw	$3, %cx
	calll	rec
	calll	.Lunnamed
	xorw	%ax, %ax
	retl
	.size	main, .-main

	.globl	outer
	.type	outer, @function
outer:
	movw	$3, %cx
1:	pushw	%cx
	calll	leaf
	popw	%cx
	loop	1b
	jmp	tail
	.size	outer, .-outer

	.globl	leaf
	.type	leaf, @function
leaf:
	movw	$4, %dx
1:	decw	%dx
	jnz	1b
	retl
	.size	leaf, .-leaf

	.globl	tail
	.type	tail, @function
tail:
	incw	%bx
	retl
	.size	tail, .-tail

	.globl	rec
	.type	rec, @function
rec:
	decw	%cx
	jz	1f
	calll	rec
1:	retl
	.size	rec, .-rec

.Lunnamed:
	incw	%si
	retl

	.section .note.GNU-stack, "", @progbits
