// Start-up of a .COM: DOS enters at 100h with CS = DS = ES = SS = the PSP's
// segment, SP = FFFEh and the direction flag undefined.
	.code16
	.section .text.crt0, "ax", @progbits
	.globl _start
_start:
	// The compiled code addresses its stack through ESP: clear the high half.
	// 32-bit pushes at an address divisible by 4: DOS leaves SP at FFFEh.
	andw	$0xFFFC, %sp
	movzwl	%sp, %esp
	cld
	// .bss is not in the file: zero it (ES = DS here).
	movw	$__bss_start, %di
	movw	$__bss_end, %cx
	subw	%di, %cx
	xorw	%ax, %ax
	rep stosb
	// The compiler's code calls and returns with 32-bit return addresses.
	calll	main
	// DOS process end, the low byte of main's result as the exit code.
	movb	$0x4C, %ah
	int	$0x21
1:	hlt
	jmp	1b

	.section .note.GNU-stack, "", @progbits
